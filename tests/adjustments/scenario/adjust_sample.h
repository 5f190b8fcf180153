// The sample company as the Adjust Receivables scenarios start from it, made from resources of the
// test's own: the program's, with the fixtures changed by the test (ChangedSample). The common
// start (AdjustScenario) is a copy of the sample whose retainage conversion ran (RRTCRT 1) and
// whose batches SAMPLE2 and DEP0311 are posted; a company of a test's own (OwnCompany) is the sample
// with default accounts all distinct and the test's customers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "entry/activity_records.h"
#include "platform/base/paths.h"
#include "suite/interfaces/posting.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace adjusttest {

namespace fs = std::filesystem;

// The violations of the receivables' books in the files (books_check.cpp), the ledger's part
// included.
std::vector<std::string> BooksViolations(short activity, short transactions, short ledger);

// The sample built from the program's resources with each fixture file changed by Change.
class ChangedSample : public apptest::SampleScenario {
 protected:
  // Changes a fixture file (by its name, "sample.json" the AR module's own) before the company is
  // built from it.
  virtual void Change(const std::string& file, nlohmann::json& fixture) = 0;

  void SetUp() override {
    const fs::path program = x_resource_dir();
    resources_ = folder_.string() + "_resources";
    fs::create_directories(resources_ / "fixtures");
    for (const auto& entry : fs::directory_iterator(program))
      if (entry.path().filename() != "fixtures") fs::create_symlink(entry.path(), resources_ / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(program / "fixtures")) {
      nlohmann::json fixture = nlohmann::json::parse(std::ifstream(entry.path()));
      Change(entry.path().filename().string(), fixture);
      std::ofstream(resources_ / "fixtures" / entry.path().filename()) << fixture.dump(1);
    }
    setenv("AR_RESOURCE_DIR", resources_.c_str(), 1);
    apptest::SampleScenario::SetUp();
  }

  void TearDown() override {
    apptest::SampleScenario::TearDown();
    unsetenv("AR_RESOURCE_DIR");
    fs::remove_all(resources_);
  }

  artest::Row Item(const char* customer, const char* invoice) {
    for (const artest::Row& row : artest::rows(Activity(), 1))
      if (row.text("SCUST") == customer && row.text("SINV") == invoice) return row;
    ADD_FAILURE() << "no item " << invoice;
    return {};
  }
  short Activity() {
    if (!activity_) activity_ = open(AR_OPEN_ACTIVITY_FILE);
    return activity_;
  }

  fs::path resources_;
  short activity_ = 0;
};

class AdjustScenario : public ChangedSample {
 protected:
  void Change(const std::string& file, nlohmann::json& fixture) override {
    if (file != "sample.json") return;
    fixture["master_flags"]["RRTCRT"] = 1;
    fixture["post"].push_back("SAMPLE2");
    fixture["post"].push_back("DEP0311");
  }
};

// A company of a test's own made from the sample: every default account of the settings an
// account of its own, and the test's customers with their invoices and payments (posted, the
// retainage conversion done). With prefix sections (format "99-9999", one prefix section) every
// account of the sample becomes "01-9999" and the ledger holds each with prefix 02 as well; the
// test's customers (CGLPREF 02) and their lines take those, so that an account the settings give
// shows whether it took the prefix of the line or customer.
class OwnCompany : public ChangedSample {
 protected:
  using json = nlohmann::json;

  // An account of the settings (Setting, prefix 01) or of the test's customers (Own, prefix 02),
  // as written in a record: "6300-00", or "02-6300" with prefix sections.
  std::string Setting(const char* base) const { return Account("01", base); }
  std::string Own(const char* base) const { return Account("02", base); }
  std::string Account(const char* prefix, const char* base) const {
    return prefixed_ ? fmt::format("{}-{}", prefix, base) : fmt::format("{}-00", base);
  }

  void Change(const std::string& file, json& fixture) override {
    if (file == "sample.json") MakeOver(fixture);
    if (file == "sample_gl.json")
      for (const char* base : {"2010", "2120", "2130", "2140", "6400"})
        fixture["files"][0]["records"]["1"].push_back(
            {{"AACCT", fmt::format("{}-00", base)}, {"ATITLE", base}, {"AKIND", 4}, {"ASTATUS", 1}});
    if (!prefixed_) return;
    if (fixture.contains("control"))
      fixture["control"]["formats"] = json::parse(R"([{"code": 9, "mask": "99-9999", "prefix_sections": 1}])");
    fixture = json::parse(std::regex_replace(fixture.dump(), std::regex(R"re("(\d{4})-\d{2}")re"), "\"01-$1\""));
    if (file == "sample_gl.json") {
      json& accounts = fixture["files"][0]["records"]["1"];
      const json first = accounts;
      for (json account : first) {
        account["AACCT"] = "02" + account["AACCT"].get<std::string>().substr(2);
        accounts.push_back(account);
      }
    }
    if (file == "sample.json")
      for (const char* list : {"invoices", "payments"})
        fixture[list] = json::parse(std::regex_replace(fixture[list].dump(), std::regex(R"("01-)"), "\"02-"));
  }

  // Settings with an account of each default of their own (and the test's settings_), the test's
  // customers, invoices (batch OWNINV) and payments (OWNDEP), all posted.
  void MakeOver(json& sample) const {
    sample["master_flags"]["RRTCRT"] = 1;
    sample["settings"].update({{"SPPACT", "2100-00"}, {"SUPACT", "2110-00"}, {"SUCRACT", "2120-00"},
                               {"SUCHACT", "2130-00"}, {"SUARACT", "2140-00"}, {"SREFACT", "2000-00"},
                               {"SNSFACT", "2010-00"}, {"SWOACT", "6300-00"}, {"SBDACT", "6100-00"},
                               {"SFWOACT", "6400-00"}, {"SDISACT", "6200-00"}});
    sample["settings"].update(settings_);
    for (json customer : customers_) {
      if (prefixed_) customer["CGLPREF"] = "02";
      sample["customers"].push_back(customer);
    }
    sample["invoices"] = invoices_;
    sample["payments"] = payments_;
    sample["retainage_billings"] = json::array();
    sample["post"] = json::array({"OWNINV"});
    if (!payments_.empty()) sample["post"].push_back("OWNDEP");
  }

  // A customer of the test's own (its prefix 02 with prefix sections).
  static json Customer(const std::string& code) {
    return {{"CUST", code}, {"CNAME", code}, {"CSTATUS", 1}, {"CDAYDUE", 30}};
  }
  // An invoice of one line of 100.00 to revenue, with the retainage held given.
  static json Invoice(const std::string& customer, const std::string& invoice, double retainage = 0) {
    json line = {{"type", 1}, {"amount", 10000}, {"debit", "1200-00"}, {"credit", "4000-00"}};
    if (retainage != 0) line.update({{"retainage", retainage}, {"retainage_account", "1250-00"}});
    return {{"customer", customer}, {"invoice", invoice}, {"date", "2026-03-02"}, {"batch", "OWNINV"},
            {"lines", json::array({line})}};
  }
  // A payment of the amount by check into the bank FIRST, of the invoice or unapplied ("").
  static json Payment(const std::string& customer, const std::string& invoice, const std::string& check,
                      double amount) {
    json payment = {{"customer", customer}, {"date", "2026-03-04"}, {"check", check}, {"bank", "FIRST"},
                    {"batch", "OWNDEP"}};
    if (invoice.empty()) {
      payment["lines"] = json::array({{{"amount", amount}, {"debit", "1000-00"}, {"credit", "2110-00"}}});
    } else {
      payment["invoice"] = invoice;
      payment["lines"] = json::array({{{"sequence", 1}, {"amount", amount}, {"debit", "1000-00"}, {"credit", "1200-00"}}});
    }
    return payment;
  }

  // The violations of the books, the ledger's part included.
  std::vector<std::string> Books() {
    return BooksViolations(Activity(), open(AR_OPEN_TRANSACTION_FILE), Ledger());
  }
  // What the batch's entries in the ledger moved, by account (debits less credits, none of 0);
  // each entry must balance.
  std::map<std::string, double> Posted(const std::string& batch) {
    const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), batch);
    EXPECT_FALSE(entries.empty()) << "batch " << batch << " is not in the ledger";
    std::map<std::string, double> accounts;
    for (const artest::LedgerEntry& entry : entries) {
      EXPECT_EQ(entry.credits, entry.debits) << "batch " << batch;
      for (const auto& [account, amount] : entry.accounts) accounts[account] += amount;
    }
    std::erase_if(accounts, [](const auto& entry) { return entry.second == 0; });
    return accounts;
  }
  short Ledger() {
    if (!ledger_) ledger_ = OpenThrough(3100, GL_OPEN_MASTER_FILE, short{0}, short{0});
    return ledger_;
  }
  // An account as the ledger holds it (without the mask's dashes).
  std::string InLedger(std::string account) const {
    std::erase(account, '-');
    return account;
  }

  bool prefixed_ = false;
  short ledger_ = 0;
  json settings_ = json::object(), customers_ = json::array(), invoices_ = json::array(), payments_ = json::array();
};

}  // namespace adjusttest
