// A journal printed through Qt, under the offscreen platform: the user picks the preview or the
// printer in the print selection; the preview shows the journal page by page and prints from
// there, the print dialog prints it (or is cancelled). The printer is Qt's PDF printer, whose
// pages are read back as text (pdftotext) and checked: company, title, page numbers and lines.
#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "platform/control/control.h"
#include "platform/print/hub.h"
#include "platform/print/printer.h"
#include "platform/qt/report_printing.h"
#include "platform/ui/model.h"
#include "tests/support/offscreen_qt.h"
#include "tests/support/play_command.h"
#include "tests/support/temp_company.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr int kJournalLines = 70;  // two pages of XP_PAGE_LINES with their headings

// The journal: one line per invoice.
short PrintJournal(void*, xh_print_def* print) {
  for (int i = 1; i <= kJournalLines; ++i) {
    const std::string line = fmt::format("ACME       I-{:03}      03/15/2024  Office fit-out   {:>10}.00", i, i * 10);
    if (xp_wr_line(print->printer, 1, line.c_str(), 0) != XP_READY) return 1;
  }
  return 0;
}

std::string PdfText(const fs::path& pdf) {
  std::string text;
  FILE* out = popen(("pdftotext -layout '" + pdf.string() + "' -").c_str(), "r");
  if (!out) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  pclose(out);
  return text;
}

class ReportPrintingTest : public testsupport::TempCompany {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void SetUp() override {
    OpenCompany();
    FixToday();
    ui::Reset();
    xh_set_windows(true);
    setenv("AR_RESOURCE_DIR", AR_RESOURCES, 1);
    ASSERT_EQ(xc_open_control_file(1), 1);
    ASSERT_EQ(xc_put_company_name("Harbourside Builders Ltd"), XC_OK);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
    xp_set_devices(qtui::ReportDevices(nullptr));
    pdf_ = folder_.string() + "-printed.pdf";
    fs::remove(pdf_);
    // The printer stand-in: Qt's PDF printer, as the print dialog offers it.
    QPrinter& printer = qtui::ReportPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf_.string()));
  }
  void TearDown() override {
    xp_set_devices(nullptr);
    ui::Reset();
    unsetenv("AR_RESOURCE_DIR");
    fs::remove(pdf_);
    TempCompany::TearDown();
  }

  // Prints the journal to the destination chosen in the print selection while `modal` handles
  // the dialog Qt shows; the user is told `told` at the end.
  void Print(const char* destination, const std::function<void(QWidget*)>& modal, const std::string& told) {
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (QWidget* shown = QApplication::activeModalWidget()) {
        watch.stop();
        modal(shown);
      }
    });
    watch.start();
    xh_hub_def hub;
    hub.task = "Enter Invoices";
    std::strcpy(hub.setup.title, "Enter Invoice Journal");
    hub.setup.columns = XP_WIDE;
    hub.run = PrintJournal;
    testsupport::PlayCommand(fmt::format("command 1\nexpect window PRINT/HUB\nselect 2 \"{}\"\nbutton Print\n"
                                         "expect message \"{}\"\nanswer OK\n",
                                         destination, told),
                             [&] { EXPECT_EQ(xh_process_hub(&hub), XH_DONE); });
    const bool dialog = std::string(destination) == "Preview" || std::string(destination) == "Printer";
    EXPECT_EQ(watch.isActive(), !dialog) << "Qt's dialog shows for the preview and the printer only";
  }

  static fs::path Written(int run) { return xp_report_folder() / fmt::format("Enter Invoices 2024-03-15 {}.txt", run); }

  void ExpectPrintedJournal() {
    ASSERT_TRUE(fs::exists(pdf_)) << "nothing was printed";
    const std::string text = PdfText(pdf_);
    for (const char* expected : {"Harbourside Builders Ltd", "Enter Invoice Journal", "Page 1", "Page 2", "2024-03-15",
                                 "I-001", "I-057", "I-058", "I-070", "700.00"})
      EXPECT_THAT(text, HasSubstr(expected));
    // The page headings come first on their pages: page 2 starts with the company again.
    const size_t second = text.find("Page 2");
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(text.find("I-057"), second);
    EXPECT_GT(text.find("I-058"), second);
    EXPECT_EQ(text.find("Page 3"), std::string::npos);
  }

  fs::path pdf_;
};

TEST_F(ReportPrintingTest, ThePreviewShowsTheJournalPageByPageAndPrintsFromThere) {
  int pages = 0;
  Print("Preview", [&](QWidget* shown) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(shown);
    ASSERT_NE(preview, nullptr) << "the preview window opens";
    auto* pages_shown = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages_shown, nullptr);
    pages_shown->updatePreview();
    pages = pages_shown->pageCount();
    pages_shown->setZoomFactor(2);
    pages_shown->setCurrentPage(2);
    EXPECT_EQ(pages_shown->currentPage(), 2);
    preview->resize(1000, 700);
    pages_shown->fitInView();
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->grab().save(PREVIEW_PICTURE, "PNG"));
    pages_shown->print();
    preview->close();
  }, "The journal was shown in the preview and written to " + Written(1).string() + ".");
  EXPECT_EQ(pages, 2);
  ExpectPrintedJournal();
}

TEST_F(ReportPrintingTest, ThePrintDialogPrintsTheJournalOrIsCancelled) {
  Print("Printer", [](QWidget* shown) {
    auto* dialog = qobject_cast<QPrintDialog*>(shown);
    ASSERT_NE(dialog, nullptr) << "the print dialog opens";
    dialog->accept();
  }, "The journal was sent to the printer and written to " + Written(1).string() + ".");
  ExpectPrintedJournal();

  fs::remove(pdf_);
  Print("Printer", [](QWidget* shown) { shown->close(); },
        "The journal was not printed: the printing was cancelled. It was written to " + Written(2).string() + ".");
  EXPECT_FALSE(fs::exists(pdf_));
}

// Print Setup shows Qt's page set-up on the run's printer; Printouts shows a report written
// earlier in the preview, page by page as its text file holds them.
TEST_F(ReportPrintingTest, PrintSetupAndAnEarlierPrintoutOpenQtsWindows) {
  bool set_up = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
    set_up = dialog != nullptr && dialog->printer() == &qtui::ReportPrinter();
    if (QWidget* shown = QApplication::activeModalWidget()) shown->close();
  });
  EXPECT_TRUE(xp_print_setup());
  EXPECT_TRUE(set_up) << "the page set-up of the run's printer";

  Print("Text file", [](QWidget*) {}, "The journal was printed to " + Written(1).string() + ".");
  int pages = 0;
  QTimer::singleShot(0, [&] {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (auto* shown = preview ? preview->findChild<QPrintPreviewWidget*>() : nullptr) pages = shown->pageCount();
    if (preview) preview->close();
  });
  std::string error;
  EXPECT_EQ(xp_preview_file(Written(1), &error), XP_READY) << error;
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(xp_preview_file(Written(2), &error), XP_FAILED);
  EXPECT_EQ(error, "The report " + Written(2).string() + " cannot be read.");
}

}  // namespace
