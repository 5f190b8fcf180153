// The attachments list: its lines (caption and the beginning of the notes), what may be opened,
// the notes dialog it opens and the line it shows afterwards; and its window in the Qt front end
// (a picture in the build tree).
#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "entry/attachment_list.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/ui/attachments_dialog.h"
#include "platform/ui/script.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/support/company.h"
#include "tests/support/offscreen_qt.h"

namespace {

// Record types of a view file the tests use: an activity's notes go with the invoice-adjustment
// views here.
constexpr short kPaymentView = 1, kInvoiceView = 2, kActivity = 3;

class AttachmentList : public testsupport::CompanyTest {
 protected:
  void SetUp() override {
    OpenCompany();
    xio_open_def def;
    ASSERT_EQ(xio_init_open_def(&def, (folder_ / "VIEW.TST").string(), XIO_UPDATE, 1, "ar_view"), 0);
    ASSERT_EQ(xio_open_file(&def), 0);
    file_ = def.file;
    activity_ = std::make_unique<qvioAttachments>(qvioDataFileReference(file_), kActivity);
  }
  // An invoice view with notes; it stays the record last read.
  void ViewWithNotes(const std::string& name, const std::string& notes) {
    xio_clr_record(file_, kInvoiceView);
    x_value_def value{};
    x_set_alpha(value, name);
    xio_put_field(file_, kInvoiceView, xio_num(file_, 2, kInvoiceView, "MVIEW"), &value);
    ASSERT_EQ(xio_wr_record(file_, kInvoiceView), XIO_OK);
    qvioAttachments attachments(qvioDataFileReference(file_), kInvoiceView);
    attachments.SetNotes(notes);
    ASSERT_EQ(attachments.Write(), XIO_OK);
  }
  // The three items of an entry: the invoice view (the record), the activity's own notes and a
  // payment view, the first two selected.
  void Fill(arAttachmentList& list) {
    ViewWithNotes("Billing", "Send with the pay application  form G702 and lien waivers.");
    activity_->SetNotes("Owner asked for copies of all invoices.\r");
    ASSERT_EQ(list.AddRecord(file_, kInvoiceView, nullptr), 1);
    ASSERT_EQ(list.AddAttachments(activity_.get(), "invoice"), 2);
    ASSERT_EQ(list.AddRecord(file_, kPaymentView, "Deposit slip for the bank"), 3);
    list.Select(file_, kInvoiceView);
    list.Select(0, 0, 2);
  }

  short file_ = 0;
  std::unique_ptr<qvioAttachments> activity_;
};

TEST_F(AttachmentList, LinesShowTheCaptionAndTheBeginningOfTheNotes) {
  arAttachmentList list;
  EXPECT_EQ(list.AddRecord(0, kInvoiceView, nullptr), 0) << "no file: nothing added";
  EXPECT_EQ(list.AddAttachments(nullptr, nullptr), 0);
  Fill(list);
  EXPECT_EQ(list.Count(), 3);
  // The record type's description, 15 wide in initial capitals; the notes up to a pair of
  // blanks, "..." after notes longer than 38 characters.
  EXPECT_EQ(list.Line(1), "Invoice View    Send with the pay application...");
  EXPECT_EQ(list.Line(2), "Invoice         Owner asked for copies of all invoices....");
  EXPECT_EQ(list.Line(3), "Deposit Slip Fo") << "not selected: the caption alone";
  list.Unselect(file_, kInvoiceView);
  EXPECT_EQ(list.Line(1), "Invoice View   ");
  list.RemoveAt(1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Line(2), "Deposit Slip Fo");
  list.ClearSelection();
  EXPECT_EQ(list.Line(1), "Invoice        ");
}

// Edit on a selected line opens the notes dialog; the accepted notes show in the line and are
// the record's. A line not selected only beeps.
TEST_F(AttachmentList, EditOpensTheNotesOfTheChosenLine) {
  arAttachmentList list;
  Fill(list);
  list.OpenWindow();
  Play("expect title \"Attachments\"\n"
       "select 1 3\nbutton 11\nexpect beeps 1\n"
       "select 1 1\nbutton 11\n"
       "expect title \"Notes and Attachments\"\n"
       "type 1 \"Short note.\"\nbutton 3\n"
       "expect line 1 1 \"Invoice View    Short note.\"\n"
       "select 1 2\nkey Enter\ntype 1 \"Copies to the owner.\"\nbutton 3\n"
       "expect line 1 2 \"Invoice         Copies to the owner.\"\n"
       "button 4\n");
  EXPECT_EQ(activity_->Notes(), "Copies to the owner.") << "the caller's object, written by its owner";
  ASSERT_EQ(xio_rd_first(file_, kInvoiceView, 0, 0), XIO_OK);
  qvioAttachments stored(qvioDataFileReference(file_), kInvoiceView);
  ASSERT_EQ(stored.Find(), XIO_OK);
  ASSERT_EQ(stored.Fetch(), XIO_OK);
  EXPECT_EQ(stored.Notes(), "Short note.") << "the record's own notes, written by the dialog";
}

// The notes dialog on a record: notes longer than a field value carries, files attached,
// removed and opened through the desktop's opener (only an existing file, as a path), written
// when accepted and left alone when cancelled.
TEST_F(AttachmentList, TheNotesDialogKeepsLongNotesAndTheFilesOfARecord) {
  ViewWithNotes("Billing", "");
  const std::string drawing = (folder_ / "drawing.pdf").string();
  std::ofstream(drawing) << "%PDF";
  std::vector<std::string> opened;
  ui::SetDocumentOpener([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  const std::string notes(120, 'n');
  short accepted = -1;
  bool changed = false;
  auto edit = [&] {
    qvAttachmentsDlg dialog(0, file_, kInvoiceView, "Billing");
    accepted = dialog.DoModal();
    changed = dialog.NotesChanged();
  };
  edit();  // in the background nothing is shown
  EXPECT_EQ(accepted, 0);
  ui::SetBackground(false);
  ui::Script user("user", "expect title \"Notes - Billing\"\ntype 1 \"" + notes + "\"\n"
                          "type 3 \"/no/such/file.pdf\"\nbutton 20\n"
                          "type 3 \"" + drawing + "\"\nbutton 20\n"
                          "button 22\nexpect message \"The file cannot be opened: /no/such/file.pdf\"\nanswer OK\n"
                          "button 21\nbutton 22\nbutton 3\n");
  ui::SetInput(&user);
  edit();
  EXPECT_EQ(accepted, 1);
  EXPECT_TRUE(changed);
  EXPECT_EQ(opened, std::vector<std::string>{drawing});
  qvioAttachments stored(qvioDataFileReference(file_), kInvoiceView);
  ASSERT_EQ(stored.Find(), XIO_OK);
  ASSERT_EQ(stored.Fetch(), XIO_OK);
  EXPECT_EQ(stored.Notes(), notes);
  EXPECT_EQ(stored.FileLinks(), std::vector<std::string>{drawing});

  ui::Script cancel("cancel", "type 1 \"Thrown away\"\nbutton 1\n");
  ui::SetInput(&cancel);
  edit();
  EXPECT_EQ(accepted, 0);
  EXPECT_FALSE(changed);
  ASSERT_EQ(stored.Fetch(), XIO_OK);
  EXPECT_EQ(stored.Notes(), notes);
  ui::SetInput(nullptr);
  ui::SetDocumentOpener(nullptr);
  ui::SetBackground(true);
}

TEST_F(AttachmentList, TheWindowInTheQtFrontEnd) {
  testsupport::StartOffscreenQt();
  ui::SetBackground(false);
  arAttachmentList list;
  Fill(list);
  qtui::FrontEnd front;
  front.Main().show();
  const short window = list.OpenWindow();
  QPixmap picture;
  // The front end draws the window when it waits for the user.
  front.OnIdle([&] {
    if (QWidget* frame = front.Frame(window)) picture = frame->grab();
    front.End();
  });
  ui::SetInput(&front);
  ui::Run();
  ui::SetInput(nullptr);
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 300);
  std::filesystem::create_directories(AR_SCREENSHOT_DIR);
  const std::string path = std::string(AR_SCREENSHOT_DIR) + "/attachments_list.png";
  EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG")) << path;
  xw_cls_window(window);
}

}  // namespace
