// A fresh receivables company opened through the AR common library's exports, an entry
// context on it, and builders of activity nodes and lines.
#pragma once


#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/memory.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/books.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/another_user.h"
#include "tests/support/company.h"
#include "tests/support/text.h"

namespace artest {

namespace fs = std::filesystem;
using testsupport::D;
using testsupport::put_text;

using testsupport::AnotherUser;

// One distribution line of an entry: amount type, amount and retainage in cents.
struct Line {
  short type = 1;
  double amount = 0;
  double retainage = 0;
  std::string job = {};
};

class ArCompany : public testsupport::CompanyTest {
 protected:
  static constexpr const char* kBatch = "B0001";

  // Nobody answers here: the library's messages are logged and take their default answer.
  // Tests that answer a message or pick from a list run with a script.
  void SetUp() override {
    OpenCompany();
    FixToday();
    master_ = open(AR_OPEN_MASTER_FILE);
    activity_ = open_activity(false);
    transaction_ = open(AR_OPEN_TRANSACTION_FILE, 2);
    standard_ = open(AR_OPEN_STANDARD_FILE);
    context_ = new_context(AR_SOURCE_INVOICES, kBatch);
  }

  void TearDown() override {
    for (arActivityInfo* context : contexts_) ar_free_entry_context(context);
    CompanyTest::TearDown();
  }

  short open(short (*opener)(arFileOpenRequest*, short, short), short kind = 0) {
    arFileOpenRequest request{};
    request.command_id = 3001;
    request.kind = kind;
    EXPECT_EQ(opener(&request, 0, 0), 0);
    EXPECT_GT(request.file, 0);
    return request.file;
  }

  short open_activity(bool history) {
    arFileOpenRequest request{};
    request.kind = history ? 2 : 1;
    const short status = AR_OPEN_ACTIVITY_FILE(&request, history ? 1 : 0, 0);
    return status == 0 ? request.file : static_cast<short>(-status);
  }

  // A context as an entry task builds it, freed at the end of the test.
  arActivityInfo* new_context(short source, const std::string& batch) {
    arActivityInfo* context =
        ar_new_entry_context({master_, activity_, transaction_, standard_}, 3001, source, batch);
    contexts_.push_back(context);
    return context;
  }

  // The customer of the code on file, added (active, named after its code) when it is not: the
  // library stores entries only for customers on file.
  void customer_on_file(const std::string& customer) {
    xio_clr_record(master_, 1);
    x_value_def code;
    x_clear_value(code);
    x_set_alpha(code, customer);
    ASSERT_EQ(xio_put_field(master_, 1, xio_num(master_, 2, 1, "CUST"), &code), 0);
    if (xio_rd_record(master_, 1, 0, 0) == XIO_OK) return;
    write(master_, 1, {{"CUST", customer}, {"CNAME", customer}}, {{"CSTATUS", 1}});
  }

  // A new invoice node with its lines (state 2), linked as the context's current list; its
  // customer is on file.
  arActivityNode* invoice(const std::string& customer, const std::string& number, x_date_type date,
                          std::initializer_list<Line> lines) {
    customer_on_file(customer);
    auto* node = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
    put_text(node->ACUST, customer);
    node->ASTYPE = AR_STATUS_INVOICE;
    node->ADATE = date;
    node->ATYPE = AR_ACTIVITY_INVOICE;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    put_text(node->AINV, number);
    node->AINVDAT = date;
    node->AACTDAT = date;
    node->ADUEDAT = date;
    xd_offset_date(&node->ADUEDAT, 1, 0);
    put_text(node->ADESC, "Invoice " + number);
    node->state = AR_NODE_ADDED;
    for (const Line& l : lines) {
      new_line(*node, l, AR_TRAN_INVOICE);
      if (l.type == AR_AMOUNT_CREDIT) node->AAMT -= l.amount;
      else if (l.type != AR_AMOUNT_PREPAYMENT) node->AAMT += l.amount;
      node->ARETHLD += l.retainage;
    }
    return node;
  }

  // A line appended to a node, with accounts for posting.
  arTransactionNode* new_line(arActivityNode& node, const Line& l, short tran_type) {
    auto* line = static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
    std::memcpy(line->TCUST, node.ACUST, sizeof line->TCUST);
    line->TYPE = tran_type;
    line->TATYPE = l.type;
    std::memcpy(line->TINV, node.AINV, sizeof line->TINV);
    line->TREFDAT = node.AINVDAT;
    line->TAMT = l.amount;
    line->retainage = l.retainage;
    line->TADATE = node.ADATE;
    put_text(line->TJOB, l.job);
    put_text(line->TDESC, "line");
    if (tran_type == AR_TRAN_PAYMENT) {
      put_text(line->TDA, "1000-00");  // cash
      put_text(line->TCA, "1200-00");  // receivable
      put_text(line->TDA2, "1000-00");
      put_text(line->TCA2, "4000-00");
    } else {
      put_text(line->TDA, "1200-00");  // receivable
      put_text(line->TCA, "4000-00");  // revenue
      put_text(line->TCA2, "4000-00");
      if (l.retainage != 0) put_text(line->RRETA, "1250-00");
    }
    line->state = AR_LINE_ADDED;
    arTransactionNode* last = node.lines;
    while (last && last->next) last = last->next;
    if (last) {
      last->next = line;
      line->previous = last;
    }
    node.lines = line;
    return line;
  }

  // A new unposted activity of the kind on an open item: its customer, status key and invoice.
  static arActivityNode* unposted_on(const arActivityNode& item, short activity_type) {
    auto* node = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
    std::memcpy(node->ACUST, item.ACUST, sizeof node->ACUST);
    node->ASTYPE = item.ASTYPE;
    node->ADATE = item.ADATE;
    node->ASSEQ = item.ASSEQ;
    node->ATYPE = activity_type;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    std::memcpy(node->AINV, item.AINV, sizeof node->AINV);
    return node;
  }

  // A payment of one open item, applied line by line (distribution sequence, amount).
  arActivityNode* payment(const arActivityNode& item, std::initializer_list<std::pair<short, double>> lines) {
    arActivityNode* node = unposted_on(item, AR_ACTIVITY_PAYMENT);
    node->APMTTYP = AR_PAYMENT_INVOICE;
    put_text(node->APMT, "CHK77");
    node->AACTDAT = D(2024, 3, 15);
    node->state = AR_NODE_ADDED;
    for (const auto& [sequence, amount] : lines) {
      arTransactionNode* line = new_line(*node, {1, amount, 0}, AR_TRAN_PAYMENT);
      line->TPMTTYP = AR_PAYMENT_INVOICE;
      line->RDSEQ = sequence;
      node->AAMT += amount;
    }
    return node;
  }

  // An adjustment of an open item as the adjustment window builds it: one line of amount type 1
  // on the item's first distribution, the amount as typed. A type that credits the receivable
  // has the invoice line's accounts exchanged and the debit on the write-off account; the
  // others keep the invoice line's accounts.
  arActivityNode* adjustment(const arActivityNode& item, short type, double amount) {
    arActivityNode* node = unposted_on(item, AR_ACTIVITY_ADJUSTMENT);
    node->AADJTYN = type;
    node->AACTDAT = node->AADJDAT = D(2024, 3, 15);
    node->AAMT = amount;
    node->state = AR_NODE_ADDED;
    arTransactionNode* line = new_line(*node, {1, amount, 0}, AR_TRAN_ADJUSTMENT);
    line->TADJTYN = type;
    line->RDSEQ = 1;
    line->TADATE = D(2024, 3, 15);
    if (ar_credits_receivable(type)) {
      put_text(line->TDA, "6300-00");
      put_text(line->TCA, "1200-00");
    }
    return node;
  }

  // The stored image of an entry voided in place, as the void window leaves it on the previous
  // list: the entry's lines with their amounts reversed and marked voided, the node replaced.
  arActivityNode* voided_in_place(const arActivityNode& stored) {
    auto* node = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
    *node = stored;
    node->lines = node->second_lines = nullptr;
    node->previous = node->next = nullptr;
    node->attachments = nullptr;
    node->state = AR_NODE_REPLACED;
    arTransactionNode* first = stored.lines;
    while (first && first->previous) first = first->previous;
    arTransactionNode* last = nullptr;
    for (const arTransactionNode* from = first; from; from = from->next) {
      auto* line = static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
      *line = *from;
      line->next = nullptr;
      line->previous = last;
      line->attachments = nullptr;
      line->state = AR_LINE_UNCHANGED;
      line->line_mark = AR_LINE_MARK_VOIDED;
      line->TADATE = D(2024, 3, 20);
      if (last) last->next = line;
      last = line;
    }
    node->lines = last;
    arTransactionNode* reversed = last;
    while (reversed && reversed->previous) reversed = reversed->previous;
    ar_reverse_tran_sign(reversed);
    return node;
  }

  // Makes node the context's current list (a list of one, or appended to the list).
  void set_current(arActivityInfo* context, arActivityNode* node) {
    arActivityNode* last = context->current;
    while (last && last->next) last = last->next;
    if (last) {
      last->next = node;
      node->previous = last;
    }
    context->current = node;
  }

  // Runs an export while a script gives the user's actions (ui::SetBackground(false) first),
  // which must all be taken.
  template <class Call>
  short as_user(std::string_view actions, Call&& call) {
    ui::Script script("user", actions);
    ui::SetInput(&script);
    const short answer = call();
    ui::SetInput(nullptr);
    EXPECT_TRUE(script.Finished()) << actions;
    return answer;
  }

  // Writes a record of texts and numbers by field name (customers, contacts).
  void write(short file, short type, std::initializer_list<std::pair<const char*, std::string>> texts,
             std::initializer_list<std::pair<const char*, double>> numbers = {}) {
    xio_init_record(file, type);
    x_value_def v;
    for (const auto& [name, text] : texts) {
      x_clear_value(v);
      x_set_alpha(v, text);
      ASSERT_EQ(xio_put_field(file, type, xio_num(file, 2, type, name), &v), 0) << name;
    }
    for (const auto& [name, number] : numbers) {
      x_clear_value(v);
      v.number = number;
      ASSERT_EQ(xio_put_field(file, type, xio_num(file, 2, type, name), &v), 0) << name;
    }
    ASSERT_EQ(xio_wr_record(file, type), 0);
  }

  short store(arActivityInfo* context) { return AR_UPDATE_ARA_INFORMATION(context, 0, nullptr, 0, 0); }

  // The violations of the books of the company's files; the tests' general ledger keeps no file.
  std::vector<std::string> books() const { return arc::books_violations({activity_, transaction_, 0}); }
  void expect_books_hold() const {
    const auto violations = books();
    EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
  }

  // Stores one new entry as an entry task does, then empties the current list.
  void store_entry(arActivityInfo* context, arActivityNode* node) {
    set_current(context, node);
    ASSERT_EQ(store(context), 0);
    context->next_entry_line += 1;
  }

  short master_ = 0, activity_ = 0, transaction_ = 0, standard_ = 0;
  arActivityInfo* context_ = nullptr;
  std::vector<arActivityInfo*> contexts_;
};

}  // namespace artest
