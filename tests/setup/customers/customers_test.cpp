// Customer Setup (4001) on the sample company: a macro adds a customer, looks at another's
// totals, is refused a delete and deletes a third; the records are read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/framework/mail.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;
using ::testing::ElementsAre;

class CustomerSetup : public apptest::SampleScenario {
 protected:
  void SetUp() override {
    apptest::SampleScenario::SetUp();
    if (HasFatalFailure()) return;
    // DORMANT's totals, all zero, as an ageing leaves them; and a history record of another
    // customer whose id differs only in case: keys are exact.
    const short master = open(AR_OPEN_MASTER_FILE);
    ASSERT_EQ(xio_init_record(master, 2), XIO_OK);
    x_value_def v{};
    x_set_alpha(v, "DORMANT");
    xio_put_field(master, 2, xio_num(master, 2, 2, "CTCUST"), &v);
    ASSERT_EQ(xio_wr_record(master, 2), XIO_OK);
    ASSERT_EQ(xio_init_record(master, 3), XIO_OK);
    x_set_alpha(v, "Dormant");
    xio_put_field(master, 3, xio_num(master, 2, 3, "CHCUST"), &v);
    v = {};
    v.number = 1;
    xio_put_field(master, 3, xio_num(master, 2, 3, "CHSEQ"), &v);
    ASSERT_EQ(xio_wr_record(master, 3), XIO_OK);
    xio_cls_file(master);
    ar_release_ar_common_module();
    wklMail::SetSender([this](const std::vector<std::string>& argv) {
      mails_.push_back(argv);
      return true;
    });
  }
  void TearDown() override {
    wklMail::SetSender({});
    apptest::SampleScenario::TearDown();
  }
  std::vector<std::vector<std::string>> mails_;

  std::vector<Row> Records(short type) { return artest::rows(open(AR_OPEN_MASTER_FILE), type); }
  // An entity of the company's address book by its id; null when the book has none.
  nlohmann::json Entity(const char* kind, const std::string& id) {
    std::ifstream in(folder_ / "addressbook.json");
    const nlohmann::json book = nlohmann::json::parse(in, nullptr, false);
    if (book.is_object() && book.contains(kind))
      for (const auto& entity : book[kind])
        if (entity.value("id", "") == id) return entity;
    return nullptr;
  }
  Row Customer(const std::string& id) {
    for (const Row& c : Records(1))
      if (c.text("CUST") == id) return c;
    ADD_FAILURE() << "no customer " << id;
    return {};
  }
};

TEST_F(CustomerSetup, AMacroAddsACustomerShowsTotalsAndDeletesOnlyWhatHasNoBalance) {
  PlayInProcess(CUSTOMERS_MACRO);
  if (HasFatalFailure()) return;

  const Row harbour = Customer("HARBOUR");
  EXPECT_EQ(harbour.text("CNAME"), "Harbour Electric Co");
  EXPECT_EQ(harbour.date("CESTDT"), testsupport::D(2026, 3, 16));
  EXPECT_EQ(harbour.text("CLSTINT"), "HARBOUR");
  EXPECT_EQ(harbour.text("CCONT1"), "AJONES");
  EXPECT_EQ(harbour.text("CBCONT"), "BLEE");
  EXPECT_EQ(harbour.text("CTXGR"), "NH");
  EXPECT_EQ(harbour.number("CCHK1"), 1);
  EXPECT_EQ(harbour.date("CCHKD1"), testsupport::D(2026, 3, 16));
  // Linked to the company taken over, which got the customer's values.
  EXPECT_EQ(harbour.text("CADD1"), "7 Quay Street");
  EXPECT_EQ(harbour.text("CCOMPID"), "C-4");
  const nlohmann::json company = Entity("companies", "C-4");
  ASSERT_TRUE(company.is_object());
  EXPECT_EQ(company["name"], "Harbour Electric Co");
  EXPECT_EQ(company["properties"]["StreetCity"], "Portsmouth");
  EXPECT_EQ(company["properties"]["StreetState"], "NH");

  std::vector<std::string> customers;
  for (const Row& c : Records(1)) customers.push_back(c.text("CUST"));
  EXPECT_THAT(customers, ElementsAre("ACME", "BRIGHT", "CITY", "HARBOUR", "SLOWPAY"));
  std::vector<std::string> totals;
  for (const Row& t : Records(2)) totals.push_back(t.text("CTCUST"));
  EXPECT_THAT(totals, ElementsAre("ACME", "BRIGHT"));
  using History = std::tuple<std::string, double>;
  std::vector<History> history;
  for (const Row& h : Records(3)) history.emplace_back(h.text("CHCUST"), h.number("CHSEQ"));
  EXPECT_THAT(history, ElementsAre(History{"Dormant", 1}, History{"SLOWPAY", 1}));
}

// A second process deleting DORMANT is killed between two of its history records: the customer,
// its totals and its history are all still there.
TEST_F(CustomerSetup, ADeleteKilledMidwayLeavesTheCustomerWhole) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    setenv("AR_CUSTOMER_STOP_AT", "history", 1);
    setenv("AR_CUSTOMER_STOP_FD", std::to_string(pipe_fds[1]).c_str(), 1);
    db::Company::open(folder_);  // a connection of its own
    PlayInProcess(DELETE_MACRO);
    _exit(1);  // not stopped: the parent reads no point
  }
  close(pipe_fds[1]);
  std::string point;
  for (char c; read(pipe_fds[0], &c, 1) == 1 && c != '\n';) point += c;
  close(pipe_fds[0]);
  ASSERT_EQ(point, "history");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(Customer("DORMANT").text("CNAME"), "Dormant Developers");
  std::vector<std::string> totals;
  for (const Row& t : Records(2)) totals.push_back(t.text("CTCUST"));
  EXPECT_THAT(totals, ElementsAre("ACME", "BRIGHT", "DORMANT"));
  std::vector<std::string> history;
  for (const Row& h : Records(3)) history.push_back(h.text("CHCUST"));
  EXPECT_THAT(history, ElementsAre("DORMANT", "DORMANT", "Dormant", "SLOWPAY"));
}

// The customer the first macro added takes the contact.
TEST_F(CustomerSetup, AMacroAddsAContactOfTheCustomerJustAddedAndMailsIt) {
  const std::string macro = folder_.string() + ".mac";
  {
    std::ofstream both(macro);
    both << std::ifstream(CUSTOMERS_MACRO).rdbuf() << std::ifstream(CONTACTS_MACRO).rdbuf();
  }
  PlayInProcess(macro.c_str());
  std::remove(macro.c_str());
  if (HasFatalFailure()) return;
  EXPECT_THAT(mails_, ElementsAre(ElementsAre("xdg-email", "dana.smith@harbour.example")));
  const Row* dana = nullptr;
  const std::vector<Row> contacts = artest::rows(open(AR_OPEN_STANDARD_FILE), 1);
  for (const Row& c : contacts)
    if (c.text("COCONT") == "DSMITH") dana = &c;
  ASSERT_NE(dana, nullptr);
  EXPECT_EQ(dana->text("CONAME"), "Dana Smith");
  EXPECT_EQ(dana->text("COCUST"), "HARBOUR");
  EXPECT_EQ(dana->text("COTITLE"), "Site Engineer");
  EXPECT_EQ(dana->text("COCITY"), "Portsmouth");
  EXPECT_EQ(dana->text("COEMAIL"), "dana.smith@harbour.example");
  // No person of that name: a new one was made of the contact's values.
  const nlohmann::json person = Entity("persons", dana->text("COPERID"));
  ASSERT_TRUE(person.is_object()) << dana->text("COPERID");
  EXPECT_THAT(dana->text("COPERID"), ::testing::Not(::testing::AnyOf("P-1", "P-2", "P-3")));
  EXPECT_EQ(person["name"], "Dana Smith");
  EXPECT_EQ(person["properties"]["JobTitle"], "Site Engineer");
  EXPECT_EQ(person["properties"]["BusinessCity"], "Portsmouth");
  EXPECT_EQ(person["properties"]["EmailAddress"], "dana.smith@harbour.example");
}

}  // namespace
