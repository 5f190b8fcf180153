// The activity filter of Adjust Receivables: what the main window lists in "Filter activity"
// for each criterion, the job of an item found on its lines without regard to case, a date
// range the other way round refused, and the user's two choices kept from one run to the next.
#include <gmock/gmock.h>

#include "adjustments/activity_filter.h"
#include "tests/adjustments/main_window/adjust_window_company.h"

namespace adjusttest {
namespace {

using ::testing::ElementsAreArray;

constexpr const char* kAcme = "type 8 \"03/20/2024\"\ntype 1 \"ACME\"\nkey Tab\n";

class Filter : public AdjustWindowCompany {
 protected:
  void SetUp() override {
    AdjustWindowCompany::SetUp();
    if (HasFatalFailure()) return;
    SwitchInterface("JC", true);
  }

  // The id column of each line of the list.
  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    arAdjustMainWindow& window = Window();
    for (short i = 1; i <= window.RowCount(); ++i) {
      xw_list_item item{};
      xw_get_list_def(window.Panel(), arAdjustMainWindow::kList, i, &item);
      std::string id = std::string(item.text).substr(10, 17);
      id.erase(id.find_last_not_of(' ') + 1);
      ids.push_back(id);
    }
    return ids;
  }
  std::string FilterCaption() {
    for (const ui::Button& b : ui::FindWindow(Window().Panel())->buttons)
      if (b.number == arAdjustMainWindow::kFilterButton) return b.caption;
    return "";
  }

  // The filter's window filled in and accepted.
  static std::string Accept(const char* invoice, const char* job, const char* from, const char* to, short status,
                            short unapplied) {
    return std::string("expect window ADJUST/FILTER\n") + "type 1 \"" + invoice + "\"\ntype 4 \"" + job +
           "\"\ntype 5 \"" + from + "\"\ntype 6 \"" + to + "\"\nselect 7 " + std::to_string(status) + "\nselect 8 " +
           std::to_string(unapplied) + "\nbutton 3\nexpect window ADJUST/MAIN\n";
  }
};

// Each criterion of the filter on ACME's items: 1001 (open, paid in part by 501, its first line
// on job J100 while the item names no job), 1003 (paid by 502, on J100) and 1004 (open). A
// filter accepted with nothing to filter lists everything, and its button says so even after
// it was active.
TEST_F(Filter, FilterActivityListsWhatTheFilterAccepts) {
  EXPECT_EQ(StatusOf("1001").text("SCJOB"), "") << "the job is found on the item's lines";
  const struct {
    const char* what;
    std::string input;
    std::vector<std::string> ids;
    const char* caption;
  } cases[] = {
      {"nothing to filter", Accept("", "", "", "", 3, 2), {"1001", "501", "1003", "502", "1004"}, "Filter..."},
      {"paid items left out", Accept("", "", "", "", 1, 1), {"1001", "501", "1004"}, "* Filter... *"},
      {"unpaid items left out", Accept("", "", "", "", 2, 1), {"1003", "502"}, "* Filter... *"},
      {"a job", Accept("", "J100", "", "", 3, 1), {"1001", "501", "1003", "502"}, "* Filter... *"},
      {"an invoice", Accept("1004", "", "", "", 3, 1), {"1004"}, "* Filter... *"},
      {"a date range", Accept("", "", "03/05/2024", "03/06/2024", 3, 1), {"1003", "502", "1004"}, "* Filter... *"},
      {"nothing to filter once active", Accept("", "", "", "", 3, 2), {"1001", "501", "1003", "502", "1004"},
       "Filter..."},
  };
  Enter(std::string(kAcme) + "select 9 5\n" + cases[0].input);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != &cases[0]) Play("button 6\n" + c.input);
    EXPECT_THAT(Ids(), ElementsAreArray(c.ids));
    EXPECT_EQ(FilterCaption(), c.caption);
  }
  // Cancel leaves the filter as it was.
  Play("button 6\ntype 1 \"1001\"\nbutton 1\nexpect window ADJUST/MAIN\n");
  EXPECT_THAT(Ids(), ElementsAreArray(cases[6].ids));
}

// A job on an item's lines in another case than typed is the same job, as on the item itself.
TEST_F(Filter, AJobOnTheLinesIsFoundWithoutRegardToCase) {
  const short file = ActivityFile();
  bool changed = false;
  for (short read = xio_rd_first(file, AR_DISTRIBUTION_RECORD, 0, 0); read == XIO_OK;
       read = xio_rd_next(file, AR_DISTRIBUTION_RECORD, 0, 0)) {
    if (ar_record_value(file, AR_DISTRIBUTION_RECORD, "RCUST").alpha != std::string("ACME") ||
        ar_record_value(file, AR_DISTRIBUTION_RECORD, "RDATE").date.day != 6)
      continue;
    ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RJOB", "j100");
    ASSERT_EQ(xio_rep_record(file, AR_DISTRIBUTION_RECORD), XIO_OK);
    changed = true;
  }
  ASSERT_TRUE(changed) << "1004's line";
  Enter(std::string(kAcme) + "select 9 5\n" + Accept("", "J100", "", "", 1, 1));
  EXPECT_THAT(Ids(), ElementsAreArray({"1001", "501", "1004"}));
}

// A from date after the to date is refused on leaving either date, and the list stays.
TEST_F(Filter, ADateRangeTheWrongWayRoundIsRefused) {
  Enter(std::string(kAcme) + "select 9 5\n" + Accept("", "", "", "", 1, 1));
  const std::vector<std::string> before = Ids();
  Play("button 6\ntype 5 \"03/06/2024\"\nkey Tab\ntype 6 \"03/05/2024\"\nkey Tab\n"
       "expect message \"The invoice ending date must be greater than the invoice starting date.\"\nanswer OK\n"
       "expect active 6\ntype 6 \"03/07/2024\"\nkey Tab\nfocus 5\ntype 5 \"03/09/2024\"\nkey Tab\n"
       "expect message \"The invoice starting date must be less than the invoice ending date.\"\nanswer OK\n"
       "expect active 5\n"
       "button 1\n");
  EXPECT_THAT(Ids(), ElementsAreArray(before));
}

// The status and unapplied choices are the user's: a later run starts from them.
TEST_F(Filter, TheUsersChoicesAreKeptForTheNextRun) {
  Enter(std::string(kAcme) + "select 9 5\n" + Accept("", "", "", "", 2, 3) + "button 4\n");
  ASSERT_FALSE(Adjust().IsActive());
  Enter("button New\n" + std::string(kAcme) + "select 9 5\nexpect window ADJUST/FILTER\n");
  const arActivityFilter* filter = Window().Filter();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->StatusChoice(), AR_FILTER_HIDE_UNPAID);
  EXPECT_EQ(filter->UnappliedChoice(), AR_FILTER_HIDE_UNAPPLIED);
  EXPECT_FALSE(filter->Active()) << "kept choices make no filter active before it is accepted";
  Play("button 3\n");
  EXPECT_THAT(Ids(), ElementsAreArray({"1003", "502"}));
}

}  // namespace
}  // namespace adjusttest
