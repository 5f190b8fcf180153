// The sample company with the program running, for importing invoices: writes an import file,
// runs the import without a window (as the background run does) and reads back what it left.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/task.h"
#include "platform/base/date.h"
#include "platform/import/hub.h"
#include "platform/ui/model.h"
#include "processing/import_run.h"
#include "tests/processing/processing_company.h"

namespace imptest {

namespace fs = std::filesystem;
using artest::Row;

// The template's records: I ACUST, ACNTRT, AINV, ADRAW, AINVDAT, AAMT, ARETHLD, AREF, ADESC,
// ADUEDAT; D RTYPE, RCNTRTI, RJOB, REXTRA, RPHASE, RTAXGP, RTAXID, RTAXEX, RUNTBIL, RAMT, RRETAMT,
// RADATE, RADA, RACA, RCCA.
inline std::string I(const std::string& customer, const std::string& id, const std::string& amount,
                     const std::string& retainage = "", const std::string& date = "2026-04-01",
                     const std::string& contract = "", const std::string& due = "") {
  return "I," + customer + "," + contract + "," + id + ",," + date + "," + amount + "," + retainage + ",,," + due +
         "\n";
}
struct DLine {
  std::string type, amount, retainage = "", job = "", tax_group = "NH", exempt = "", tax_id = "", item = "",
                            credit = "", cash_credit = "";
};
inline std::string D(const DLine& d) {
  return "D," + d.type + "," + d.item + "," + d.job + ",,," + d.tax_group + "," + d.tax_id + "," + d.exempt + ",," +
         d.amount + "," + d.retainage + ",,," + d.credit + "," + d.cash_credit + "\n";
}

class ImportCompany : public proctest::ProcessingCompany {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (folder_.string() + ".data").c_str(), 1);
    proctest::ProcessingCompany::SetUp();
    if (HasFatalFailure()) return;
    Play("\n");
  }
  void TearDown() override {
    proctest::ProcessingCompany::TearDown();
    fs::remove_all(folder_.string() + ".data");
    unsetenv("XDG_DATA_HOME");
  }

  fs::path ImportFile() const { return folder_ / "invoices.txt"; }
  fs::path RejectFile() const { return folder_ / "rejects.txt"; }

  wkl_imp_options_block Options(bool replace = true) const {
    wkl_imp_options_block block{};
    std::snprintf(block.options.import_file, sizeof block.options.import_file, "%s", ImportFile().c_str());
    std::snprintf(block.options.reject_file, sizeof block.options.reject_file, "%s", RejectFile().c_str());
    block.options.replace_reject = replace ? 1 : 0;
    block.jc_master_opened = block.gl_master_opened = block.tax_master_opened = 1;
    block.contract_access = block.billing_read = block.billing_write = 1;
    return block;
  }

  // Imports the text (written as the import file) and answers the totals; the listing of
  // rejections and the report into the members. A batch given is the one the user chose.
  arImportTotals Import(const std::string& text, const std::string& batch = "") {
    std::ofstream(ImportFile(), std::ios::binary) << text;
    return ImportAgain(batch);
  }
  arImportTotals ImportAgain(const std::string& batch = "") {
    qvTask* task = app_.FindTask(AR_ID_IMPORT_INVOICES);
    EXPECT_NE(task, nullptr);
    report_.clear();
    rejections_.clear();
    std::string where;
    // As in the background run: no window, messages to the log.
    ui::SetBackground(true);
    wkl_imp_options_block options = Options();
    std::snprintf(options.options.batch, sizeof options.options.batch, "%s", batch.c_str());
    const arImportTotals totals = ar_import_invoices(*task, options, &where, &rejections_);
    ui::SetBackground(false);
    if (!where.empty()) {
      std::ifstream in(where);
      std::stringstream s;
      s << in.rdbuf();
      report_ = s.str();
    }
    return totals;
  }
  std::string Rejects() const {
    std::ifstream in(RejectFile(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The rejection reasons printed, without their line numbers.
  std::vector<std::string> Reasons() const {
    std::vector<std::string> out;
    for (const std::string& line : rejections_) out.push_back(line.size() > 8 ? line.substr(8) : "");
    return out;
  }

  // The invoices stored: "customer invoice".
  std::vector<std::string> Invoices() {
    std::vector<std::string> found;
    for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1))
      found.push_back(s.text("SCUST") + " " + s.text("SINV"));
    return found;
  }
  // The distribution lines of an invoice: "type amount retainage debit credit retainage-account tax-group exempt".
  std::vector<std::string> Lines(const std::string& invoice) {
    std::vector<std::string> found;
    std::map<std::string, std::string> keys;
    const short activity = open(AR_OPEN_ACTIVITY_FILE);
    for (const Row& a : artest::rows(activity, 2))
      if (a.text("AINV") == invoice)
        keys[a.text("ACUST") + xd_to_iso(a.date("ADATE")) + std::to_string(a.number("ASSEQ"))] = invoice;
    for (const Row& r : artest::rows(activity, 3))
      if (keys.count(r.text("RCUST") + xd_to_iso(r.date("RDATE")) + std::to_string(r.number("RSSEQ"))))
        found.push_back(std::to_string(static_cast<int>(r.number("RTYPE"))) + " " +
                        std::to_string(static_cast<long>(r.number("RAMT"))) + " " +
                        std::to_string(static_cast<long>(r.number("RRETAMT"))) + " " + r.text("RADA") + " " +
                        r.text("RACA") + " " + r.text("RRETA") + " " + r.text("RTAXGP") + " " + r.text("RTAXEX"));
    return found;
  }
  double LastInvoice() {
    return Setting([](arSettings& s) { return s.SLSTINV.Get(); });
  }

  std::string report_;
  std::vector<std::string> rejections_;
};

}  // namespace imptest
