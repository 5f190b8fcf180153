// The link to the suite's address book, against the suite manager's own module: searches for a
// record's name count only the entities no AR record carries yet, and the selection refuses an
// entity that one does.
#include <fstream>
#include <string>

#include "app/address_book.h"
#include "app/suite_session.h"
#include "platform/ui/script.h"
#include "suite/interfaces/address_book.h"
#include "tests/app/module_company.h"

namespace apptest {
namespace {

constexpr short kCustomerIdKey = 11;

class AddressBook : public ModuleCompany<ModuleApp> {
 protected:
  void SetUp() override {
    ModuleCompany<ModuleApp>::SetUp();
    CoInitialize(nullptr);
    std::ofstream(folder_ / "addressbook.json") << R"({
      "companies": [
        {"id": "C-1", "name": "Acme Supply", "sort_as": ""},
        {"id": "C-2", "name": "Acme Supply", "sort_as": ""},
        {"id": "C-3", "name": "Birch Ltd", "sort_as": "ACME"},
        {"id": "C-4", "name": "Cedar Works", "sort_as": ""},
        {"id": "C-5", "name": "Birch Ltd", "sort_as": ""}],
      "persons": [{"id": "P-1", "name": "Acme Supply", "sort_as": ""}]})";
    master_ = open(AR_OPEN_MASTER_FILE);
    // C-44 begins with C-4: an index read for C-4 lands on it.
    add_customer("ACME", "C-1");
    add_customer("CEDAR", "C-44");
  }
  void TearDown() override {
    xio_cls_file(master_);
    ar_release_ar_common_module();
    ar_suite_session_close();
    CoUninitialize();
    ModuleCompany<ModuleApp>::TearDown();
  }
  void put(const char* field, const std::string& text) {
    ASSERT_EQ(xio_put_text(master_, 1, xio_num(master_, 2, 1, field), text), XIO_OK) << field;
  }
  std::string get(const char* field) {
    std::string text;
    EXPECT_EQ(xio_get_text(master_, 1, xio_num(master_, 2, 1, field), &text), XIO_OK) << field;
    return text;
  }
  void add_customer(const std::string& code, const std::string& id) {
    ASSERT_EQ(xio_init_record(master_, 1), XIO_OK);
    put("CUST", code);
    put("CNAME", code);
    put("CCOMPID", id);
    ASSERT_EQ(xio_wr_record(master_, 1), XIO_OK);
  }
  arABLinkRecord customer(const std::string& name, const std::string& code) const {
    return {master_, kCustomerIdKey, 1, AB_COMPANY, AR_LINK_AR_RECORD, name, code};
  }
  // Runs the selection with the user's actions in a script, which must be played to its end.
  bool select(const arABLink& link, bool browse, IABSearch* search, const std::string& user_text, std::string* id) {
    ui::Script user("user", user_text);
    ui::SetInput(&user);
    IABEntity* entity = nullptr;
    const bool chosen = ar_select_address_book_entity(link, &entity, browse, search);
    EXPECT_TRUE(user.Finished()) << user_text;
    ui::SetInput(nullptr);
    EXPECT_EQ(chosen, entity != nullptr);
    if (entity) {
      BSTR text;
      EXPECT_EQ(entity->GetId(&text), S_OK);
      *id = text.str();
      entity->Release();
    }
    return chosen;
  }

  short master_ = 0;
};

TEST_F(AddressBook, SearchesCountTheEntitiesOfTheKindThatNoRecordCarries) {
  struct Case {
    const char* name;
    int count;
    const char* id;  // the last one counted
  };
  const Case cases[] = {
      {"Acme Supply", 1, "C-2"},  // C-1 is the customer ACME's; the person of that name is not a company
      {"acme", 1, "C-3"},         // by its sort-as, ignoring case
      {"Cedar Works", 1, "C-4"},  // CEDAR carries C-44, which only begins with its id
      {"Birch Ltd", 2, "C-5"},
      {"Nobody", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const arABLinkRecord record = customer(c.name, "NEW");
    const arABLink link(&record);
    ASSERT_NE(link.Session(), nullptr);
    IABSearch* search = nullptr;
    int count = -1;
    std::string id;
    EXPECT_EQ(link.CountMatches(&search, &count, &id), S_OK);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(id, c.id);
    if (search) search->Release();
  }
}

TEST_F(AddressBook, LookingUpAnIdLeavesTheRecordBeingSetUpInTheBuffer) {
  const arABLinkRecord record = customer("", "NEW");
  const arABLink link(&record);
  EXPECT_EQ(link.IdFieldName(), "CCOMPID");
  ASSERT_EQ(xio_init_record(master_, 1), XIO_OK);
  put("CUST", "NEW");
  std::string code;
  EXPECT_EQ(link.FindCode("C-1", &code), 1);
  EXPECT_EQ(code, "ACME");
  EXPECT_EQ(link.FindCode("C-4", &code), 0);
  EXPECT_EQ(get("CUST"), "NEW");
}

TEST_F(AddressBook, TheSelectionRefusesACompanyAnotherCustomerCarriesAndLinksAFreeOne) {
  const arABLinkRecord record = customer("Acme Supply", "NEW");
  const arABLink link(&record);
  IABSearch* search = nullptr;
  int count = 0;
  std::string id;
  ASSERT_EQ(link.CountMatches(&search, &count, &id), S_OK);
  // The list shows what the search found, C-1 and C-2, from the first again.
  const std::string user =
      "expect title \"Select company:\"\nexpect lines 1 2\nselect 1 1\nbutton OK\n"
      "expect message \"The information for this company is currently being used by customer ACME.\\n\\n"
      "Please choose a different company.\" type 102\nanswer OK\n"
      "select 1 2\nbutton OK\n";
  std::string chosen;
  EXPECT_TRUE(select(link, true, search, user, &chosen));
  EXPECT_EQ(chosen, "C-2");
  search->Release();
}

TEST_F(AddressBook, TheRecordsOwnCompanyIsRefusedTooAndCancellingChoosesNothing) {
  const arABLinkRecord record = customer("", "acme");
  const arABLink link(&record);
  // The control's own search offers every company.
  const std::string user =
      "expect lines 1 5\nselect 1 1\nbutton OK\n"
      "expect message \"Customer ACME is currently using information for this company.\"\nanswer OK\n"
      "button Cancel\n";
  std::string chosen;
  EXPECT_FALSE(select(link, false, nullptr, user, &chosen));
  EXPECT_EQ(chosen, "");
}

}  // namespace
}  // namespace apptest
