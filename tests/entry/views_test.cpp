// Entry views on a real view file: the record's fields both ways, what a view offers in a
// company of given settings, stored views with columns the kind does not know, the lock of a
// view loaded for editing, and journal design names that must stay inside the design folder.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entry/views.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/ui/model.h"
#include "tests/app/ledger/ledger_company.h"

namespace ledgertest {
namespace {

// A company whose AR settings say whether taxes and tax retainage are used, of an accounting
// method.
std::string company(int method, int taxes, int tax_retainage) {
  return R"({"control": {"accounting_method": )" + std::to_string(method) + R"(}, "settings": {"STAXES": )" +
         std::to_string(taxes) + R"(, "STAXRET": )" + std::to_string(tax_retainage) + "}}";
}

class Views : public LedgerCompany {
 protected:
  // Tests call this themselves before they use the view file, because the settings they need
  // differ; until then view_file_ is 0. The early return is needed because a fatal assertion
  // inside Build ends only Build and not its caller.
  void BuildCompany(int method = 1, int taxes = 1, int tax_retainage = 1) {
    Build(company(method, taxes, tax_retainage));
    if (HasFatalFailure()) return;
    view_file_ = Open(AR_OPEN_VIEW_FILE);
  }
  // Each call makes a separate view object on the one open file, so a test can save through one
  // view and load through another to see what the file holds.
  template <class Kind>
  std::unique_ptr<Kind> Make() {
    return std::make_unique<Kind>(view_file_, 0, master_);
  }
  // Writes a record straight through the record's fields.
  void Store(short record_type, const std::string& name, const std::vector<std::string>& columns,
             const std::string& design = "") {
    // Writing past the view classes lets a test store what a view would not take, such as columns
    // the kind does not know or a design name it refuses. The arrays count from 0 here, while the
    // views count columns from 1.
    arViewRecordCursor record(view_file_, record_type);
    ASSERT_EQ(record.Bind(), XIO_OK);
    record.VIEW[0].Set(name);
    for (size_t i = 0; i < columns.size(); ++i) record.VCOL[i].Set(columns[i]);
    record.VHOTKP[0].Set(1);
    record.VJDSGN[0].Set(design);
    ASSERT_EQ(record.Insert(), XIO_OK);
  }
  // The cursor is reset first, so the same view can be walked again and with either value of skip.
  static std::vector<std::string> Walk(VIEW_RECORD& view, bool skip) {
    std::vector<std::string> names;
    view.ResetColumnCursor();
    while (view.NextColumn(skip)) names.push_back(view.GetCurrentColumnName());
    return names;
  }

  short view_file_ = 0;
};

// A value that fills a field: texts to their full width, distinct per field.
void Fill(qvString& v, int i, size_t width) {
  // For i = 101 and a width of 6 this gives "101:bc". The number keeps the texts distinct and the
  // letters bring them to the exact width, so a field cut short by one character would be noticed.
  std::string text = std::to_string(i) + ":";
  while (text.size() < width) text += static_cast<char>('a' + (text.size() + i) % 26);
  v.Set(text.substr(0, width));
}
void Fill(qvNumeric& v, int i, size_t) { v.Set(7 + i); }
std::string AsText(const qvString& v) { return v.Get(); }
std::string AsText(const qvNumeric& v) { return std::to_string(v.Get()); }

// The width goes by field name, and any name but these two gets AR_VIEW_FIELD_LEN. A new text
// field of another width needs a case here, or it would be filled to the wrong length.
size_t Width(const char* name) {
  const std::string n = name;
  return n == "VIEW" ? AR_VIEW_NAME_LEN : n == "VJDSGN" ? AR_VIEW_DESIGN_LEN : AR_VIEW_FIELD_LEN;
}

TEST_F(Views, EveryFieldOfTheRecordIsWrittenAndReadBackInEachRecordType) {
  BuildCompany();
  for (short type = AR_PAYMENT_VIEW; type <= AR_ADJUST_PMT_VIEW; ++type) {
    SCOPED_TRACE(type);
    arViewRecordCursor written(view_file_, type);
    ASSERT_EQ(written.Bind(), XIO_OK);
    // A start of its own for each type keeps the values apart between record types as well: a type
    // of 3 would begin at 301.
    int i = type * 100;
// AR_VIEW_RECORD_FIELDS applies the macro to each field of its list, so a field added there is
// filled and compared without a change to this test.
#define AR_FILL(value_type, name, count) \
  for (int k = 0; k < (count); ++k) Fill(written.name[k], ++i, Width(#name));
    AR_VIEW_RECORD_FIELDS(AR_FILL)
#undef AR_FILL
    ASSERT_EQ(written.Insert(), XIO_OK);

    arViewRecordCursor read(view_file_, type);
    ASSERT_EQ(read.Bind(), XIO_OK);
    // Only the name is set before the fetch, and on a second cursor, so the other values compared
    // below must have come from the file.
    read.VIEW[0].Set(written.VIEW[0].Get());
    ASSERT_EQ(read.Fetch(), XIO_OK);
#define AR_COMPARE(value_type, name, count) \
  for (int k = 0; k < (count); ++k) EXPECT_EQ(AsText(read.name[k]), AsText(written.name[k])) << #name << k + 1;
    AR_VIEW_RECORD_FIELDS(AR_COMPARE)
#undef AR_COMPARE
  }
}

TEST_F(Views, AViewSavedNewIsAddedAndLoadsWithItsColumnsAccessKeyAndDesign) {
  BuildCompany();
  auto view = Make<INVOICE_VIEW>();
  // A load that finds no record still leaves a usable view: it keeps the name asked for, counts as
  // new and is stored under that name by Save.
  EXPECT_EQ(view->Load("Standard", false), XIO_NO_RECORD);
  EXPECT_TRUE(view->IsNew());
  EXPECT_EQ(view->AccessKeyPosition(), 1);
  short position = 0;
  for (const char* field : {"AINV", "ADRAW", "AINVDAT", "TAMT", "ARETHLD"})
    view->CopyAvailableToColumn(++position, view->FindAvailableIndex(field));
  view->SetAccessKeyPosition(3);
  ASSERT_TRUE(view->SetDesignName("AR Enter Invoices Journal.RPT"));
  ASSERT_EQ(view->Save(), XIO_OK);
  // Saved again, the stored record is rewritten, not added twice.
  view->SetAccessKeyPosition(2);
  ASSERT_EQ(view->Save(), XIO_OK);

  auto loaded = Make<INVOICE_VIEW>();
  ASSERT_EQ(loaded->Load("Standard", false), XIO_OK);
  EXPECT_FALSE(loaded->IsNew());
  EXPECT_EQ(Walk(*loaded, false), (std::vector<std::string>{"AINV", "ADRAW", "AINVDAT", "TAMT", "ARETHLD"}));
  EXPECT_EQ(loaded->GetColumnCaption(5), "Retainage Held");
  EXPECT_EQ(loaded->GetColumn(4).grid_mask, AR_VIEW_GRID_1 | AR_VIEW_GRID_2);
  // 2 is the position set before the second save, and the count of one record below shows that
  // this save did not add another.
  EXPECT_EQ(loaded->AccessKeyPosition(), 2);
  char design[256];
  loaded->GetDesignName(design);
  EXPECT_STREQ(design, "AR Enter Invoices Journal.RPT");
  EXPECT_EQ(ar_read_entry_views(view_file_, AR_INVOICE_VIEW, 98).size(), 1u);
}

TEST_F(Views, AStoredColumnTheKindDoesNotKnowIsLeftOutAloneAndTheOthersKeepTheirOrder) {
  BuildCompany();
  Store(AR_INVOICE_VIEW, "Old", {"AINV", "PCUST", "TAMT", "NOSUCH", "AREF"});
  auto view = Make<INVOICE_VIEW>();
  ASSERT_EQ(view->Load("Old", false), XIO_OK);
  // The known columns close up, so AREF, stored fifth, becomes column 3. FindColumn ignores case,
  // whereas FindColumnIndex gives 0 for the same lower-case name.
  EXPECT_EQ(Walk(*view, false), (std::vector<std::string>{"AINV", "TAMT", "AREF"}));
  EXPECT_EQ(view->FindColumn("aref"), 3);
  EXPECT_EQ(view->FindColumnIndex("aref"), 0);
}

TEST_F(Views, TheColumnWalkWithSkipPassesOverFieldsTheCompanyCannotOffer) {
  // Method 3 with the ledger on leaves TCA2 available, while job cost switched off takes TJOB
  // away. The walk must pass over column 29 and still reach column 30.
  BuildCompany(3, 1, 1);
  SwitchInterface("JC", false);
  SwitchInterface("GL", true);
  // Columns 1 to 28 accounting dates, 29 a job (job cost is off), 30 the cash credit account.
  std::vector<std::string> columns(28, "TADATE");
  columns.push_back("TJOB");
  columns.push_back("TCA2");
  auto view = Make<ADJUST_INV_VIEW>();
  Store(AR_ADJUST_INV_VIEW, "Long", columns);
  ASSERT_EQ(view->Load("Long", false), XIO_OK);
  const std::vector<std::string> walked = Walk(*view, true);
  ASSERT_EQ(walked.size(), 29u);
  EXPECT_EQ(walked.back(), "TCA2");
  // Skipping hides a column without removing it: the plain walk still gives all thirty, TJOB
  // included.
  std::vector<std::string> all = Walk(*view, false);
  EXPECT_EQ(all, columns);

  // A thirtieth column is lost when a column is inserted.
  view->InsertColumn(1, view->FindAvailableIndex("TAMT"));
  all = Walk(*view, false);
  EXPECT_EQ(all.front(), "TAMT");
  EXPECT_EQ(all.back(), "TJOB");
  EXPECT_EQ(all.size(), 30u);
}

// What each kind offers, by company: the fields a kind does not offer, of those it has.
struct Offer {
  const char* company;
  // The accounting method is 1 for accrual, 2 for cash and 3 for both.
  int method, taxes, tax_retainage;
  bool gl, contracts, job_cost;
  // These are the fields missing from the offer, not those in it. Their order counts, because they
  // are compared as vectors with names gathered in the order of the kind's own list.
  std::vector<std::string> invoice, payment, adjust_invoice, adjust_payment;
};

TEST_F(Views, EachKindOffersTheFieldsItsCompanysSettingsAndInterfacesAllow) {
  // Accrual alone loses the cash credit account TCA2, and cash alone loses the accrual accounts
  // TDA and TCA where the kind has them. The last company uses both methods, yet its account
  // fields go too, because the ledger is off. TCAT is missing from both payment kinds in all three
  // companies.
  const std::vector<Offer> offers = {
      {"everything, accrual", 1, 1, 1, true, true, true, {"TCA2"}, {"TCAT", "TCA2"}, {"TCA2"}, {"TCAT", "TCA2"}},
      {"cash, taxes without tax retainage",
       2,
       1,
       0,
       true,
       true,
       true,
       {"TDA", "TCA"},
       {"TCAT", "TTAXGP", "TTAXEX", "TCA"},
       {"TDA", "TCA"},
       {"TCAT", "TCA"}},
      {"both methods, no taxes, no interfaces",
       3,
       0,
       0,
       false,
       false,
       false,
       {"TCNTRT", "TCNTRTI", "TJOB", "TEXTRA", "TPHASE", "TTAXGP", "TTAXID", "TTAXEX", "TDA", "TCA", "TCA2"},
       {"TCNTRT", "TCNTRTI", "TJOB", "TEXTRA", "TPHASE", "TCAT", "TTAXGP", "TTAXID", "TTAXEX", "TCA", "TCA2"},
       {"TCNTRTI", "TJOB", "TEXTRA", "TPHASE", "TTAXGP", "TTAXID", "TTAXEX", "TTAXABL", "TDA", "TCA", "TCA2"},
       {"TCNTRTI", "TJOB", "TEXTRA", "TPHASE", "TCAT", "TTAXID", "TCA", "TCA2"}},
  };
  for (const Offer& offer : offers) {
    SCOPED_TRACE(offer.company);
    // Each pass builds another company, so the files are closed first, then the AR module is
    // released, and the old company is closed last.
    xio_close_all();
    ar_release_ar_common_module();
    db::Company::close();
    BuildCompany(offer.method, offer.taxes, offer.tax_retainage);
    SwitchInterface("GL", offer.gl);
    SwitchInterface("CN", offer.contracts);
    SwitchInterface("JC", offer.job_cost);
    const auto unavailable = [](const VIEW_RECORD& view) {
      std::vector<std::string> names;
      for (short i = 1; i <= view.AvailableCount(); ++i)
        if (!view.FieldAvailable(view.GetAvailable(i).name)) names.push_back(view.GetAvailable(i).name);
      return names;
    };
    EXPECT_EQ(unavailable(*Make<INVOICE_VIEW>()), offer.invoice);
    EXPECT_EQ(unavailable(*Make<PAYMENT_VIEW>()), offer.payment);
    EXPECT_EQ(unavailable(*Make<ADJUST_INV_VIEW>()), offer.adjust_invoice);
    EXPECT_EQ(unavailable(*Make<ADJUST_PMT_VIEW>()), offer.adjust_payment);
    // With taxes the tax fields of an invoice view are required.
    auto invoice = Make<INVOICE_VIEW>();
    // Taxes is 0 or 1, the same values as required. The field stays in the kind's list even when
    // the company cannot use it, so the lookup by name still finds it without taxes.
    EXPECT_EQ(invoice->GetAvailable(invoice->FindAvailableIndex("TTAXGP")).required, offer.taxes);
  }
}

TEST_F(Views, ARequiredFieldMissingIsNamedAndRefused) {
  BuildCompany(1, 0, 0);
  auto view = Make<PAYMENT_VIEW>();
  view->CopyAvailableToColumn(1, view->FindAvailableIndex("PTYPE"));
  EXPECT_EQ(view->CheckRequired(), 0);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text, "Selection of Amount is required.");
  view->CopyAvailableToColumn(2, view->FindAvailableIndex("PAMT"));
  EXPECT_EQ(view->CheckRequired(), 1);
}

// A view loaded for editing holds its record locked until the editor moves to another view or
// is done with it; a second open of the view file then may lock the record itself.
TEST_F(Views, TheLockOfAViewLoadedForEditingIsGivenUpOnEveryChangeOfViewAndAtTheEnd) {
  BuildCompany();
  Store(AR_INVOICE_VIEW, "Alpha", {"AINV"});
  Store(AR_INVOICE_VIEW, "Beta", {"AINV"});
  const short other = Open(AR_OPEN_VIEW_FILE);
  const auto alpha_lockable = [&] {
    arViewRecordCursor record(other, AR_INVOICE_VIEW);
    EXPECT_EQ(record.Bind(), XIO_OK);
    record.VIEW[0].Set("Alpha");
    const short status = record.Fetch(true);
    // The probe gives its own lock back at once; otherwise it would itself hold Alpha and spoil
    // the next check.
    if (status == XIO_OK) xio_unlock_record(other, AR_INVOICE_VIEW);
    return status == XIO_OK;
  };
  const std::vector<std::pair<const char*, std::function<void(INVOICE_VIEW&)>>> changes = {
      {"another view loaded", [](INVOICE_VIEW& v) { v.Load("Beta", true); }},
      {"the next view", [](INVOICE_VIEW& v) { v.ReadNext(0, 0); }},
      {"the view cleared", [](INVOICE_VIEW& v) { v.Clear(); }},
      {"the view saved", [](INVOICE_VIEW& v) { v.Save(); }},
  };
  for (const auto& [change, make_change] : changes) {
    SCOPED_TRACE(change);
    auto view = Make<INVOICE_VIEW>();
    ASSERT_EQ(view->Load("Alpha", true), XIO_OK);
    // The refusal here shows that the lock was really held, so the success after the change can
    // only come from the change.
    EXPECT_FALSE(alpha_lockable());
    make_change(*view);
    EXPECT_TRUE(alpha_lockable());
  }
  {
    // No change of view is made this time: the view ends with the inner block, and that end must
    // release the lock.
    auto view = Make<INVOICE_VIEW>();
    ASSERT_EQ(view->Load("Alpha", true), XIO_OK);
    // Records of the type read elsewhere in between do not move the lock.
    EXPECT_EQ(ar_read_entry_views(view_file_, AR_INVOICE_VIEW, 98).size(), 2u);
    EXPECT_FALSE(alpha_lockable());
  }
  EXPECT_TRUE(alpha_lockable());
}

TEST_F(Views, AViewPickedFromTheListIsReadWithItsLockUnlessAnotherHoldsIt) {
  BuildCompany();
  for (const char* name : {"Alpha", "Beta"}) Store(AR_INVOICE_VIEW, name, {"AINV", "TAMT"});
  const short window = FieldWindow(7030, "Customize", 1, XW_ALPHA, 30);
  auto view = Make<INVOICE_VIEW>();
  short chosen = -1;
  // The script plays against the list that the lambda opens, and its second line is Beta. The -1
  // set before is neither of the answers expected, so the 1 below must come from this call.
  Play("command 1\nexpect lines 1 2\nselect 1 2\nbutton OK\n",
       [&] { chosen = view->ChooseFromList(7030, window, 1, true); });
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(view->GetName(), "Beta");
  EXPECT_EQ(view->GetColumnName(2), "TAMT");
  EXPECT_EQ(ui::FindWindow(window)->FindField(1)->shown, "Beta");

  // Another open of the file cannot lock it now; once given up, it holds the lock itself and
  // the list's choice of it counts as none.
  const short other = Open(AR_OPEN_VIEW_FILE);
  arViewRecordCursor record(other, AR_INVOICE_VIEW);
  ASSERT_EQ(record.Bind(), XIO_OK);
  record.VIEW[0].Set("Beta");
  EXPECT_EQ(record.Fetch(true), XIO_LOCKED);
  view->Clear();
  ASSERT_EQ(record.Fetch(true), XIO_OK);
  Play(
      "command 1\nselect 1 2\nbutton OK\nexpect message \"The record is currently locked by another process\"\n"
      "answer OK\n",
      [&] { chosen = view->ChooseFromList(7030, window, 1, true); });
  EXPECT_EQ(chosen, 0);
}

TEST_F(Views, TheMenusReadAsManyViewsAsHaveTasksAndLeaveTheFilesPositionAsItWas) {
  BuildCompany();
  for (const char* name : {"Alpha", "Beta", "Gamma"}) Store(AR_PAYMENT_VIEW, name, {"PTYPE", "PAMT"});
  // The position is put on Alpha before the views are read. Had the reading of two views moved it
  // to Beta, the next step would give Gamma.
  ASSERT_EQ(xio_rd_first(view_file_, AR_PAYMENT_VIEW, 0, 0), XIO_OK);
  const std::vector<arEntryView> views = ar_read_entry_views(view_file_, AR_PAYMENT_VIEW, 2);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[1].name, "Beta");
  EXPECT_EQ(views[1].access_key_position, 1);
  ASSERT_EQ(xio_rd_next(view_file_, AR_PAYMENT_VIEW, 0, 0), XIO_OK);
  EXPECT_EQ(Text(view_file_, AR_PAYMENT_VIEW, "PVIEW"), "Beta");
}

TEST_F(Views, ANewViewBeyondTheTaskIdsOfItsKindIsRefusedAndAStoredOneStillSaves) {
  BuildCompany();
  // The loop stops one short of the limit, so 97 views are stored and exactly one id is left.
  for (size_t i = 1; i < AR_VIEWS_WITH_TASKS; ++i) Store(AR_PAYMENT_VIEW, fmt::format("View {:02}", i), {"PAMT"});
  const auto save_new = [&](const char* name) {
    auto view = Make<PAYMENT_VIEW>();
    view->Load(name, false);
    view->CopyAvailableToColumn(1, view->FindAvailableIndex("PAMT"));
    return view->Save();
  };
  EXPECT_EQ(save_new("View 98"), XIO_OK) << "the last id";
  EXPECT_EQ(ui::LastMessage(), nullptr);
  EXPECT_EQ(save_new("View 99"), XIO_CANCELLED);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text,
            "There are 98 Payment views already, as many as the menus can hold. Delete a view before you add another.");
  // Asked for up to 99, the reader still finds only 98, so the refused view was not written.
  EXPECT_EQ(ar_read_entry_views(view_file_, AR_PAYMENT_VIEW, 99).size(), AR_VIEWS_WITH_TASKS);

  auto stored = Make<PAYMENT_VIEW>();
  ASSERT_EQ(stored->Load("View 01", true), XIO_OK);
  stored->SetAccessKeyPosition(2);
  EXPECT_EQ(stored->Save(), XIO_OK) << "a view already stored is rewritten";
  auto invoices = Make<INVOICE_VIEW>();
  invoices->Load("Other kind", false);
  invoices->CopyAvailableToColumn(1, invoices->FindAvailableIndex("AINV"));
  EXPECT_EQ(invoices->Save(), XIO_OK) << "each kind has its own ids";
}

TEST_F(Views, PreviousAndNextStopAtTheEndsWithTheirStatusText) {
  BuildCompany();
  for (const char* name : {"Alpha", "Beta", "Gamma"}) Store(AR_PAYMENT_VIEW, name, {"PTYPE", "PAMT"});
  auto view = Make<PAYMENT_VIEW>();
  ASSERT_EQ(view->Load("Beta", false), XIO_OK);
  // 1 means that a view was read; 0 means that there was none further on, and the view then keeps
  // the one it had.
  EXPECT_EQ(view->ReadPrevious(0, 0), 1);
  EXPECT_EQ(view->GetName(), "Alpha");
  EXPECT_EQ(view->ReadPrevious(0, 0), 0);
  EXPECT_EQ(ui::LastMessage()->text, "First view");
  EXPECT_EQ(view->GetName(), "Alpha");
  ASSERT_EQ(view->Load("Gamma", false), XIO_OK);
  EXPECT_EQ(view->ReadNext(0, 0), 0);
  EXPECT_EQ(ui::LastMessage()->text, "Last view");
  EXPECT_EQ(view->GetName(), "Gamma");
  // From a name between two views, previous is the one below it.
  view->SetName("Bz");
  EXPECT_EQ(view->ReadPrevious(0, 0), 1);
  EXPECT_EQ(view->GetName(), "Beta");
  EXPECT_EQ(view->Delete(), XIO_OK);
  EXPECT_EQ(ar_read_entry_views(view_file_, AR_PAYMENT_VIEW, 98).size(), 2u);
}

TEST_F(Views, AJournalDesignNameIsTakenOnlyAsAPlainFileName) {
  BuildCompany();
  auto view = Make<INVOICE_VIEW>();
  // The names cover both kinds of slash, a drive letter, the two dot names and a control
  // character. Each must be refused whole, not cut down to its last part.
  for (const char* unsafe : {"../AR Enter Invoices Journal.RPT", "/etc/passwd", "designs/x.RPT", "..", ".",
                             "C:\\Reports\\x.RPT", "x\n.RPT"}) {
    SCOPED_TRACE(unsafe);
    EXPECT_FALSE(view->SetDesignName(unsafe));
  }
  // One stored by other means is not handed on: the settings' design applies.
  Store(AR_INVOICE_VIEW, "Tampered", {"AINV"}, "../../outside.RPT");
  ASSERT_EQ(view->Load("Tampered", false), XIO_OK);
  // The buffer starts with other text, so an empty result shows that it was cleared and not just
  // left alone.
  char design[256] = "previous";
  view->GetDesignName(design);
  EXPECT_STREQ(design, "");
  ASSERT_NE(ui::LastMessage(), nullptr) << "the user is told";
  EXPECT_EQ(ui::LastMessage()->text,
            "The entry view \"Tampered\" names the journal design \"../../outside.RPT\", which is not a plain file "
            "name; the design of the AR settings is used.");
}

// More views than the menus list: the user is told that the others get no task.
TEST_F(Views, ViewsPastTheMostAMenuListsAreShown) {
  BuildCompany();
  for (const char* name : {"One", "Two", "Three"}) Store(AR_INVOICE_VIEW, name, {"AINV"}, "");
  // Three views are stored and two are asked for: the result is cut at the limit, and the message
  // tells of the rest.
  EXPECT_EQ(ar_read_entry_views(view_file_, AR_INVOICE_VIEW, 2).size(), 2u);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text,
            "The view file holds more than 2 views of record type " + std::to_string(AR_INVOICE_VIEW) +
                "; the others get no task.");
}

}  // namespace
}  // namespace ledgertest
