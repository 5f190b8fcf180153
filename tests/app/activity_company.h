// A company with the module's current activity, transaction and master files opened through the
// real AR common library, an entry context of Enter Invoices on them (run 1, batch B0001 of
// invoice entry), and builders of invoices as the invoice grid fills them. For the activity
// transaction's tests and the entry grids' tests.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/activity.h"
#include "tests/app/module_company.h"
#include "tests/support/text.h"

namespace apptest {

class ActivityCompany : public ModuleCompany<ModuleApp> {
 protected:
  void SetUp() override {
    ModuleCompany::SetUp();
    set_command_line();
    ASSERT_EQ(ar_load_ar_common_module("", "", "9.8.45"), 1);
    context_ = ar_new_activity_info(3101);
    context_->master_file = open_with(AR_OPEN_MASTER_FILE, 0);
    context_->activity_file = open_with(AR_OPEN_ACTIVITY_FILE, 1);
    context_->transaction_file = open_with(AR_OPEN_TRANSACTION_FILE, 2);
    context_->run = 1;
    context_->next_entry_line = 1;
    testsupport::put_text(context_->batch_info->batch_id, "B0001");
    context_->batch_info->source = AR_SOURCE_INVOICES;
    add_customer("C100");  // the library stores entries only for customers on file
  }

  void add_customer(const char* code) {
    const short master = context_->master_file;
    xio_init_record(master, 1);
    x_value_def value;
    x_clear_value(value);
    x_set_alpha(value, code);
    ASSERT_EQ(xio_put_field(master, 1, xio_num(master, 2, 1, "CUST"), &value), XIO_OK);
    x_clear_value(value);
    value.number = 1;  // active
    ASSERT_EQ(xio_put_field(master, 1, xio_num(master, 2, 1, "CSTATUS"), &value), XIO_OK);
    ASSERT_EQ(xio_wr_record(master, 1), XIO_OK);
  }

  void TearDown() override {
    ar_free_activity_info(context_);
    xio_close_all();
    ar_release_ar_common_module();
    ModuleCompany::TearDown();
  }

  short open_with(short (*opener)(arFileOpenRequest*, short, short), short kind) {
    arFileOpenRequest request{};
    request.kind = kind;
    const short file = ar_opened_file(opener(&request, 0, 0), request);
    EXPECT_GT(file, 0);
    return file;
  }

  // A new invoice as the invoice grid fills it: the activity unmarked, its lines added (2), the
  // lines field designating the last line.
  arActivityNode* invoice(const std::vector<double>& amounts) {
    arActivityNode* node = ar_new_activity_node();
    testsupport::put_text(node->ACUST, "C100");
    node->ASTYPE = AR_STATUS_INVOICE;
    node->ADATE = node->AINVDAT = node->AACTDAT = node->ADUEDAT = D(2024, 3, 1);
    node->ATYPE = AR_ACTIVITY_INVOICE;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    testsupport::put_text(node->AINV, "1001");
    for (double amount : amounts) add_line(*node, amount);
    return node;
  }

  arTransactionNode* add_line(arActivityNode& node, double amount) {
    arTransactionNode* line = ar_new_transaction_node();
    std::memcpy(line->TCUST, node.ACUST, sizeof line->TCUST);
    line->TYPE = AR_TRAN_INVOICE;
    line->TATYPE = 1;
    std::memcpy(line->TINV, node.AINV, sizeof line->TINV);
    line->TREFDAT = node.AINVDAT;
    line->TADATE = node.ADATE;
    line->TAMT = amount;
    testsupport::put_text(line->TDA, "1200-00");
    testsupport::put_text(line->TCA, "4000-00");
    line->state = AR_LINE_ADDED;
    node.AAMT += amount;
    ar_link_line(&node.lines, line);
    return line;
  }

  // The entry dates and amounts of the stored transactions, in entry order (key 1).
  std::vector<std::pair<std::string, double>> transactions() {
    std::vector<std::pair<std::string, double>> rows;
    const short file = context_->transaction_file;
    const short date = xio_num(file, 2, 1, "TDATE"), amount = xio_num(file, 2, 1, "TAMT");
    for (short s = xio_rd_first(file, 1, 1, 0); s == XIO_OK; s = xio_rd_next(file, 1, 1, 0)) {
      x_value_def d, a;
      xio_get_field(file, 1, date, &d);
      xio_get_field(file, 1, amount, &a);
      rows.emplace_back(xd_to_iso(d.date), a.number);
    }
    return rows;
  }

  int activities() {
    int count = 0;
    for (short s = xio_rd_first(context_->activity_file, 2, 0, 0); s == XIO_OK;
         s = xio_rd_next(context_->activity_file, 2, 0, 0))
      ++count;
    return count;
  }

  arActivityInfo* context_ = nullptr;
};

}  // namespace apptest
