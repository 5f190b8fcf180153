// A test application and a task that hands its work to a background run: the interactive run
// saves a text and an amount as options and names its master file; the run that does the work
// writes them as a record of the company database.
#pragma once

#include <filesystem>
#include <string>

#include "platform/app/application.h"

class RecordWritingTask : public qvTask {
 public:
  static constexpr unsigned short kId = 9001;
  static constexpr short kMasterFile = 5;

  RecordWritingTask() : qvTask("Write Record", QV_FLAG_BACKGROUND, kId, 0, "", "Write Record") {}
  void Start() override;

  std::string text = "Deposit 7";
  double amount = 12345.0;
};

class TestApp : public qvMainApp {
 public:
  // `runner` is the program that runs background jobs; empty: this program.
  explicit TestApp(std::filesystem::path runner = {})
      : qvMainApp("Test Application", "TA", qvVersion("9.8.45"), qvVersion("9.8.10")),
        runner_(std::move(runner)) {}
  BOOL InitInstance() override;
  std::filesystem::path BackgroundProgram() const override {
    return runner_.empty() ? qvMainApp::BackgroundProgram() : runner_;
  }

 private:
  std::filesystem::path runner_;
};

// The records the task wrote: "text|amount|master file" each.
std::vector<std::string> written_records();
