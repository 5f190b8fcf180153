// Clerks at work at one time: processes started together, each doing its part with a connection
// of its own to the company, and the fixture documents of the invoices a clerk enters. Shared by
// the contention test and its benchmark.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Runs each work in a process of its own, all started at one moment once every process is there
// (a pipe the parent closes), and answers what each reported, in order: the text work answered, or
// what it threw. Nothing is shared but the company on disk: open it in the work.
inline std::vector<std::string> RunTogether(const std::vector<std::function<std::string()>>& works) {
  int start[2];
  if (pipe(start) != 0) return {};
  std::vector<std::pair<pid_t, int>> processes;
  for (const auto& work : works) {
    int report[2];
    if (pipe(report) != 0) break;
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      close(start[1]);
      char c = 0;
      while (read(start[0], &c, 1) > 0) {
      }
      std::string outcome;
      try {
        outcome = work();
      } catch (const std::exception& e) {
        outcome = e.what();
      }
      if (write(report[1], outcome.data(), outcome.size()) < 0) _exit(1);
      _exit(0);  // no destructors, no exit handlers: the parent owns them
    }
    close(report[1]);
    processes.emplace_back(child, report[0]);
  }
  close(start[0]);
  close(start[1]);  // all start at once
  std::vector<std::string> outcomes;
  for (const auto& [child, report] : processes) {
    std::string outcome;
    char buffer[256];
    for (ssize_t n; (n = read(report, buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<size_t>(n));
    close(report);
    waitpid(child, nullptr, 0);
    outcomes.push_back(outcome);
  }
  return outcomes;
}

// A fixture document of invoices of customer ACME on 1 March 2024 in a batch, each of one line
// of 1.00 (receivables 1200-00 to revenue 4000-00), numbered by the AR common library as an entry
// task has them numbered (AR_NEXT_INVOICE_ID).
inline std::string ClerkInvoices(const std::string& batch, int invoices) {
  std::string text = R"({"invoices": [)";
  for (int i = 0; i < invoices; ++i)
    text += std::string(i ? "," : "") + R"({"customer": "ACME", "date": "2024-03-01", "batch": ")" + batch +
            R"(", "lines": [{"type": 1, "amount": 100, "debit": "1200-00", "credit": "4000-00"}]})";
  return text + "]}";
}

}  // namespace testsupport
