// A company with the module's current and history files made through the real AR common library,
// a task to move for, and builders of the records a move takes: status, activity, distribution,
// transaction, batch, deposit and deposit item, each with the fields that key it and a few more.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/task.h"
#include "platform/framework/task.h"
#include "platform/print/printer.h"
#include "processing/invoice_mover.h"
#include "tests/app/module_company.h"

namespace movertest {

using testsupport::D;

constexpr short kStatus = 1, kActivity = 2, kDistribution = 3, kDeposit = 4, kDepositItem = 5;
constexpr short kTransaction = 1, kBatch = 2;

class MoverCompany : public apptest::ModuleCompany<apptest::ModuleApp> {
 protected:
  void SetUp() override {
    ModuleCompany::SetUp();
    set_command_line();
    ASSERT_EQ(ar_load_ar_common_module("", "", "9.8.45"), 1);
    // Every file exists, as after the first move to history.
    master_ = open_kind(AR_OPEN_MASTER_FILE, 0, false);
    current_activity_ = open_kind(AR_OPEN_ACTIVITY_FILE, 1, false);
    current_transactions_ = open_kind(AR_OPEN_TRANSACTION_FILE, 2, false);
    history_activity_ = open_kind(AR_OPEN_ACTIVITY_FILE, 2, true);
    history_transactions_ = open_kind(AR_OPEN_TRANSACTION_FILE, 4, true);
  }

  void TearDown() override {
    mover_.reset();
    if (task_ && task_->IsActive()) task_->End(QV_TASK_SUCCEEDED);
    task_.reset();
    xio_close_all();
    ar_release_ar_common_module();
    ModuleCompany::TearDown();
  }

  short open_kind(short (*opener)(arFileOpenRequest*, short, short), short kind, bool destination) {
    arFileOpenRequest request{};
    request.kind = kind;
    request.destination = destination ? 1 : 0;
    const short file = ar_opened_file(opener(&request, 0, 0), request);
    EXPECT_GT(file, 0);
    return file;
  }

  // A mover of the direction with its files open and the dates of the sample's first months.
  arInvoiceMover& Mover(arMoveDirection direction = arMoveDirection::CurrentToHistory, bool clean_up = true) {
    mover_.reset();
    if (!task_) task_ = std::make_unique<qvTask>("Move", QV_FLAG_BACKGROUND, AR_ID_CURRENT_TO_HISTORY, 0, "", "");
    if (task_->IsActive()) task_->End(QV_TASK_SUCCEEDED);
    mover_ = std::make_unique<arInvoiceMover>(*task_, direction);
    EXPECT_EQ(mover_->ReadListOrder(), 1);
    EXPECT_EQ(mover_->OpenFiles(), 1);
    mover_->SetCutoffs(D(2026, 1, 1), D(2026, 4, 30), clean_up);
    return *mover_;
  }

  // Runs the mover with a printer of its own and answers the report's text.
  std::string Run(arInvoiceMover& mover, short conditions = 0) {
    const short printer = xp_open_printer({"move report", "7041", XP_WIDE, false});
    mover.Run(printer, 0, conditions);
    std::string where;
    EXPECT_EQ(xp_close_printer(printer, &where), XP_READY) << where;
    std::ifstream in(where);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // --- fields ---------------------------------------------------------------------------------

  static void put(short file, short type, const char* name, const std::string& text) {
    x_value_def value{};
    x_set_alpha(value, text);
    ASSERT_EQ(xio_put_field(file, type, xio_num(file, 2, type, name), &value), XIO_OK) << name;
  }
  static void put(short file, short type, const char* name, double number) {
    x_value_def value{};
    value.number = number;
    ASSERT_EQ(xio_put_field(file, type, xio_num(file, 2, type, name), &value), XIO_OK) << name;
  }
  static void put(short file, short type, const char* name, x_date_type date) {
    x_value_def value{};
    value.date = date;
    ASSERT_EQ(xio_put_field(file, type, xio_num(file, 2, type, name), &value), XIO_OK) << name;
  }
  static x_value_def get(short file, short type, const char* name) {
    x_value_def value{};
    xio_get_field(file, type, xio_num(file, 2, type, name), &value);
    return value;
  }
  static double last_run(short transaction_file) {
    EXPECT_EQ(xio_rd_header(transaction_file, 1, 0), XIO_OK);
    x_value_def value{};
    xio_get_field(transaction_file, 0, xio_num(transaction_file, 1, 1, "LASTRUN"), &value);
    return value.number;
  }

  // The records of a type in key order, each as the values of the named fields joined by "|".
  static std::vector<std::string> rows(short file, short type, short key, std::vector<const char*> fields) {
    std::vector<std::string> found;
    for (short s = xio_rd_first(file, type, key, 0); s == XIO_OK; s = xio_rd_next(file, type, key, 0)) {
      std::string row;
      for (const char* name : fields) {
        xio_fld_def def{};
        xio_get_fld_def(file, xio_num(file, 2, type, name), &def);
        const x_value_def value = get(file, type, name);
        if (!row.empty()) row += "|";
        if (def.type == XIO_DATE) row += xd_to_iso(value.date);
        else if (def.type == XIO_ALPHA || def.type == XIO_TEXT) row += value.alpha;
        else row += std::to_string(static_cast<long long>(value.number));
      }
      found.push_back(row);
    }
    return found;
  }
  static size_t count(short file, short type, short key = 0) { return rows(file, type, key, {}).size(); }

  // --- records --------------------------------------------------------------------------------

  // An open item of a customer: status type 2 (invoice) or another, its date, sequence 1.
  struct Item {
    std::string customer;
    short type;
    x_date_type date;
    short sequence = 1;
  };

  void status(short file, const Item& item, short state, const std::string& invoice, double held = 0) {
    xio_init_record(file, kStatus);
    put_key(file, kStatus, {"SCUST", "STYPE", "SDATE", "SSEQ"}, item);
    put(file, kStatus, "SSTAT", state);
    put(file, kStatus, "SINV", invoice);
    put(file, kStatus, "SRETHLD", held);
    ASSERT_EQ(xio_wr_record(file, kStatus), XIO_OK);
  }
  void activity(short file, const Item& item, short sequence, double held = 0) {
    xio_init_record(file, kActivity);
    put_key(file, kActivity, {"ACUST", "ASTYPE", "ADATE", "ASSEQ"}, item);
    put(file, kActivity, "ASEQ", sequence);
    put(file, kActivity, "AAMT", 10000.0 * sequence);
    put(file, kActivity, "ARETHLD", held);
    ASSERT_EQ(xio_wr_record(file, kActivity), XIO_OK);
  }
  void distribution(short file, const Item& item, short activity_sequence, short sequence) {
    xio_init_record(file, kDistribution);
    put_key(file, kDistribution, {"RCUST", "RSTYPE", "RDATE", "RSSEQ"}, item);
    put(file, kDistribution, "RASEQ", activity_sequence);
    put(file, kDistribution, "RDSEQ", sequence);
    ASSERT_EQ(xio_wr_record(file, kDistribution), XIO_OK);
  }
  // A transaction of an item's activity in a batch (entry line as given), of run 7.
  void transaction(short file, const Item& item, short activity_sequence, const std::string& batch, short line) {
    xio_init_record(file, kTransaction);
    put_key(file, kTransaction, {"TCUST", "TSTATYP", "TACTDAT", "TSTASEQ"}, item);
    put(file, kTransaction, "TACTSEQ", activity_sequence);
    put(file, kTransaction, "TDATE", item.date);
    put(file, kTransaction, "TAPPL", std::string("AR"));
    put(file, kTransaction, "TBATCH", batch);
    put(file, kTransaction, "TSOURCE", AR_SOURCE_INVOICES);
    put(file, kTransaction, "TENTLIN", line);
    put(file, kTransaction, "TRUN", 7);
    put(file, kTransaction, "TSEQ", line);
    ASSERT_EQ(xio_wr_record(file, kTransaction), XIO_OK);
  }
  void batch(short file, const std::string& id) {
    xio_init_record(file, kBatch);
    put(file, kBatch, "BAPPL", std::string("AR"));
    put(file, kBatch, "BATCH", id);
    put(file, kBatch, "BSOURCE", AR_SOURCE_INVOICES);
    ASSERT_EQ(xio_wr_record(file, kBatch), XIO_OK);
  }
  void deposit(short file, const std::string& id, x_date_type date, short state, short items) {
    write(file, kDeposit, {{"DBANK", std::string("FIRST")}, {"DDATE", date}, {"DID", id}, {"DPSTSTA", double(state)}});
    for (short sequence = 1; sequence <= items; ++sequence)
      write(file, kDepositItem,
            {{"PBANK", std::string("FIRST")}, {"PDEPDAT", date}, {"PDEPID", id}, {"PDEPSEQ", double(sequence)}});
  }

  // Writes a record of the fields given, the others at their defaults.
  using Value = std::variant<std::string, double, x_date_type>;
  static void write(short file, short type, std::initializer_list<std::pair<const char*, Value>> fields) {
    xio_init_record(file, type);
    for (const auto& [name, value] : fields) std::visit([&](const auto& v) { put(file, type, name, v); }, value);
    ASSERT_EQ(xio_wr_record(file, type), XIO_OK);
  }

  // A paid invoice of the current files: two activities with a distribution and a posted
  // transaction each (batch as given, posted unless its batch record is written).
  void paid_invoice(const Item& item, const std::string& invoice, const std::string& batch_id = "P0001") {
    status(current_activity_, item, AR_ITEM_PAID, invoice);
    for (short sequence = 1; sequence <= 2; ++sequence) {
      activity(current_activity_, item, sequence);
      distribution(current_activity_, item, sequence, sequence);
      transaction(current_transactions_, item, sequence, batch_id, sequence);
    }
  }

  short master_ = 0, current_activity_ = 0, current_transactions_ = 0, history_activity_ = 0, history_transactions_ = 0;
  std::unique_ptr<qvTask> task_;  // the task of Mover()
  std::unique_ptr<arInvoiceMover> mover_;

 private:
  void put_key(short file, short type, std::vector<const char*> names, const Item& item) {
    put(file, type, names[0], item.customer);
    put(file, type, names[1], item.type);
    put(file, type, names[2], item.date);
    put(file, type, names[3], item.sequence);
  }
};

}  // namespace movertest
