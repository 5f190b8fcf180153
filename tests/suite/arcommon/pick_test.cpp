// Customers and contacts picked from lists and validated from a panel field, with the user's
// actions given by a script.
#include "platform/text/format.h"
#include "platform/ui/window.h"
#include "tests/suite/arcommon/fixture.h"

namespace artest {
namespace {

constexpr short kCustomerField = 1, kContactField = 2;

short EntryProc(short, short, short, short, short, long, long) { return 1; }

class Picking : public ArCompany {
 protected:
  void SetUp() override {
    ArCompany::SetUp();
    ui::SetBackground(false);
    write(master_, 1, {{"CUST", "C100"}, {"CNAME", "Active Builders"}}, {{"CSTATUS", 1}});
    write(master_, 1, {{"CUST", "C200"}, {"CNAME", "Brick Works"}}, {{"CSTATUS", 1}});
    write(master_, 1, {{"CUST", "C300"}, {"CNAME", "Slow Payers"}}, {{"CSTATUS", 3}});
    write(standard_, 1, {{"COCONT", "JSMITH"}, {"CONAME", "Jane Smith"}, {"COCUST", "C100"}});
    write(standard_, 1, {{"COCONT", "ABROWN"}, {"CONAME", "Al Brown"}, {"COCUST", "C100"}});
    write(standard_, 1, {{"COCONT", "ZLEE"}, {"CONAME", "Zoe Lee"}, {"COCUST", "C200"}});
    // The entry panel the user works in: a customer and a contact field.
    window_ = xw_open_window(3001, "Entry", 40, 4, EntryProc, nullptr);
    const std::pair<short, short> fields[] = {{kCustomerField, XK_CUSTOMER}, {kContactField, XK_CONTACT}};
    for (const auto& [number, format] : fields) {
      xw_field_def def{};
      def.number = number;
      def.type = XW_ALPHA;
      def.row = number;
      def.column = 12;
      def.width = def.length = 15;
      def.height = 1;
      def.format = format;
      ASSERT_EQ(xw_define_field(window_, &def), XW_OK);
    }
    ui::Idle();
  }
  void TearDown() override {
    xk_reset_formats();
    ArCompany::TearDown();
  }

  void type(short field, const std::string& text) {
    x_value_def v;
    x_clear_value(v);
    x_set_alpha(v, text);
    ASSERT_EQ(xw_put_field(window_, field, &v), XW_OK);
  }
  std::string shown(short field) const { return ui::FindWindow(window_)->FindField(field)->shown; }
  bool changed(short field) const { return ui::FindWindow(window_)->FindField(field)->def.changed != 0; }
  std::string current(short file, const char* name) {
    x_value_def v;
    xio_get_field(file, 1, xio_num(file, 2, 1, name), &v);
    return v.alpha;
  }

  short window_ = 0;
};

TEST_F(Picking, ACustomerPickedGoesToTheValueTheFieldAndTheRecordBuffer) {
  type(kCustomerField, "C15");  // the list opens on the first customer not below what was typed
  char value[AR_CODE_LEN] = {};
  EXPECT_EQ(as_user("expect window \"Customers\"\nexpect lines 1 3\nexpect field 1 \"C200  Brick Works    \"\n"
                    "select 1 3\nbutton OK\n",
                    [&] { return AR_LIST_CUSTOMERS(3001, master_, value, kCustomerField, 0); }),
            1);
  EXPECT_STREQ(value, "C300");
  EXPECT_EQ(shown(kCustomerField), "C300");
  EXPECT_TRUE(changed(kCustomerField));
  EXPECT_EQ(current(master_, "CNAME"), "Slow Payers");

  // A value given comes before the field; nothing picked changes nothing.
  std::strcpy(value, "C100");
  EXPECT_EQ(as_user("expect field 1 \"C100  Active Builders\"\nkey Escape\n",
                    [&] { return AR_LIST_CUSTOMERS(3001, master_, value, kCustomerField, 0); }),
            0);
  EXPECT_STREQ(value, "C100");
  EXPECT_EQ(shown(kCustomerField), "C300");
  EXPECT_EQ(current(master_, "CUST"), "C300");

  // Nobody picks in a background run, and a file that is not open lists nothing.
  ui::SetBackground(true);
  EXPECT_EQ(AR_LIST_CUSTOMERS(3001, master_, value, kCustomerField, 0), 0);
  EXPECT_EQ(ui::OpenWindows().size(), 1u);
  ui::SetBackground(false);
  EXPECT_EQ(AR_LIST_CUSTOMERS(3001, 99, value, kCustomerField, 0), 0);
}

TEST_F(Picking, ContactsOfTheCustomerOrOfEveryCustomer) {
  char value[AR_DOCUMENT_LEN] = {};
  EXPECT_EQ(as_user("expect window \"Contacts\"\nexpect lines 1 2\nexpect line 1 1 \"ABROWN  Al Brown  \"\n"
                    "expect line 1 2 \"JSMITH  Jane Smith\"\nselect 1 2\nbutton OK\n",
                    [&] { return AR_LIST_CONTACTS_BY_CUSTOMER(3001, standard_, "c100", value, kContactField, 0); }),
            1);
  EXPECT_STREQ(value, "JSMITH");
  EXPECT_EQ(shown(kContactField), "JSMITH");
  EXPECT_EQ(current(standard_, "COCUST"), "C100");

  // A customer without contacts: an empty list, nothing to pick.
  value[0] = '\0';
  EXPECT_EQ(as_user("expect lines 1 0\nexpect button 3 disabled\nkey Escape\n",
                    [&] { return AR_LIST_CONTACTS_BY_CUSTOMER(3001, standard_, "C300", value, 0, 0); }),
            0);
  EXPECT_STREQ(value, "");

  // Every contact by customer, opening on the customer's first contact.
  EXPECT_EQ(as_user("expect lines 1 3\nexpect field 1 \"C200  ZLEE    Zoe Lee   \"\nkey Enter\n",
                    [&] { return AR_LIST_CONTACTS_BY_TYPE(3001, standard_, "C200", value, 0, 0); }),
            1);
  EXPECT_STREQ(value, "ZLEE");

  // Every contact by code, opening on the value.
  EXPECT_EQ(as_user("expect lines 1 3\nexpect field 1 \"JSMITH  Jane Smith\"\nkey Escape\n",
                    [&] {
                      std::strcpy(value, "JA");
                      return AR_LIST_CONTACTS(3001, standard_, value, 0, 0);
                    }),
            0);
}

TEST_F(Picking, AFieldIsValidatedAndGetsTheStoredSpellingInItsFormat) {
  ASSERT_TRUE(xk_set_format({XK_CUSTOMER, "A-999", 0}));
  type(kCustomerField, "c-100");
  EXPECT_EQ(AR_VALID_CUSTOMER(master_, window_, kCustomerField, nullptr, 0, 1, nullptr, 0, 0), 0x9);
  EXPECT_EQ(shown(kCustomerField), "C-100");
  EXPECT_EQ(current(master_, "CNAME"), "Active Builders");

  type(kCustomerField, "C-999");
  EXPECT_EQ(as_user("answer OK\n",
                    [&] { return AR_VALID_CUSTOMER(master_, window_, kCustomerField, nullptr, 1, 1, nullptr, 0, 0); }),
            0x10);
  EXPECT_EQ(ui::LastMessage()->text, "Customer C999 not found.");

  type(kContactField, "jsmith");
  EXPECT_EQ(AR_VALID_CONTACT(standard_, window_, kContactField, nullptr, 0, 1, nullptr), 0x9);
  EXPECT_EQ(shown(kContactField), "JSMITH");
  type(kContactField, "Mr Brown");  // not a contact on file: kept as typed
  EXPECT_EQ(AR_VALID_CONTACT(standard_, window_, kContactField, nullptr, 0, 1, nullptr), 0x3);
}

}  // namespace
}  // namespace artest
