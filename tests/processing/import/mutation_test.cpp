// A valid file mutated at random (seeded: cut lines, flipped bytes, stray delimiters, quotes and
// line breaks), imported on the sample company round after round: the run never fails, every
// group is imported or rejected whole (imported plus rejected is the groups the file holds), and
// every invoice imported equals its lines to the cent.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/import/importer.h"
#include "processing/import_template.h"
#include "tests/processing/import/import_company.h"

namespace imptest {
namespace {

using MutatedImport = ImportCompany;

TEST_F(MutatedImport, EveryGroupIsImportedOrRejectedWholeAndInvoicesEqualTheirLines) {
  if (HasFatalFailure()) return;
  const char* customers[] = {"ACME", "CITY", "BRIGHT"};
  const char stray[] = {',', '"', '\n', '\0', '\r', '\xC3', 'I', 'D', '.', '-', '9'};
  std::mt19937 random(20260402);
  const short activity = open(AR_OPEN_ACTIVITY_FILE);
  wklImpTemplate tpl;
  std::vector<std::string> unused;
  ASSERT_EQ(ar_check_import_template(&tpl, ar_import_template_path(), activity, true, &unused), 0);
  int imported = 0, rejected_in_all = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::string file;
    for (int g = 0; g < 20; ++g) {
      const int lines = 1 + g % 3;
      file += I(customers[g % 3], "M" + std::to_string(round * 100 + g),
                std::to_string(lines * 12550 / 100) + "." + std::to_string(lines * 12550 % 100 + 100).substr(1),
                std::to_string(lines * 10) + ".00");
      for (int l = 0; l < lines; ++l)
        file += D({.type = std::to_string(1 + l), .amount = "125.50", .retainage = "10.00"});
    }
    for (int m = 0; m < 1 + round % 6; ++m) {
      std::uniform_int_distribution<size_t> at(0, file.size() - 1);
      switch (random() % 4) {
        case 0: {  // cut the rest of a line
          const size_t from = at(random), end = file.find('\n', from);
          file.erase(from, end == std::string::npos ? std::string::npos : end - from);
          break;
        }
        case 1: file[at(random)] ^= static_cast<char>(1 << (random() % 8)); break;
        default: file.insert(at(random), 1, stray[random() % sizeof stray]); break;
      }
    }
    const arImportTotals totals = Import(file);
    // The groups the file holds, as the importer reads them.
    int groups = 0;
    {
      wklImport importer(tpl);
      std::string error;
      ASSERT_EQ(importer.wklImpFileNames(ImportFile(), folder_ / "all.txt", true, &error), 0) << error;
      while (importer.wklImportNextGroup() != 2) ++groups;
      importer.wklImpTimeStampAndCloseFile(0, 1, "");
    }
    int rejected = 0;
    for (const std::string& line : rejections_) rejected += line.substr(0, 7) != "       ";
    EXPECT_EQ(totals.imported + rejected, groups) << report_;
    EXPECT_FALSE(totals.failed);
    imported += totals.imported;
    rejected_in_all += rejected;

    // Each invoice of the round stored equals its lines, amount and retainage.
    std::map<std::string, std::string> invoice_of;  // status key -> invoice
    std::map<std::string, double> amounts, retainage, line_amounts, line_retainage;
    auto key = [](const artest::Row& r, const char* c, const char* t, const char* d, const char* s) {
      return r.text(c) + "/" + std::to_string(r.number(t)) + "/" + xd_to_iso(r.date(d)) + "/" +
             std::to_string(r.number(s));
    };
    int stored = 0;
    for (const artest::Row& s : artest::rows(activity, 1)) {
      const std::string id = s.text("SINV");
      const int number = id.size() > 1 && id[0] == 'M' ? std::atoi(id.c_str() + 1) : -1;
      if (number / 100 != round || number < 0) continue;
      ++stored;
      invoice_of[key(s, "SCUST", "STYPE", "SDATE", "SSEQ")] = id;
      amounts[id] = s.number("SINVAMT");
      retainage[id] = s.number("SRETHLD");
    }
    for (const artest::Row& r : artest::rows(activity, 3)) {
      const auto at = invoice_of.find(key(r, "RCUST", "RSTYPE", "RDATE", "RSSEQ"));
      if (at == invoice_of.end()) continue;
      line_amounts[at->second] += r.number("RAMT");
      line_retainage[at->second] -= r.number("RRETAMT");
    }
    EXPECT_EQ(stored, totals.imported);
    EXPECT_EQ(line_amounts, amounts);
    EXPECT_EQ(line_retainage, retainage);
  }
  // The mutations hit groups, and left others whole.
  EXPECT_GT(imported, 100);
  EXPECT_GT(rejected_in_all, 12);
}

}  // namespace
}  // namespace imptest
