// The invoice import's template check: the record ids and required fields it insists on, each
// refusal with its message and code, and the printout of the template-format task.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/print/printer.h"
#include "processing/import_template.h"
#include "tests/app/module_company.h"
#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;

// Runs invoice import templates through the check and the format printout, using small template
// texts built from the three constants here. The fixture writes each text to a file in the test
// company and opens an activity file, whose handle both calls take. One test walks a table of
// texts and compares status and message; the other takes the installed template, then one without
// a heading and one with an unknown field, and searches the printed text.
const std::string kHead = "description = invoices\nversion = 3\n";
const std::string kInvoice = "record I = ARA 2: ACUST, AINV, AAMT\n";
const std::string kLine = "record D = ARA 3: RTYPE, RTAXID, RAMT\n";

class ImportTemplate : public apptest::ModuleCompany<apptest::ModuleApp> {
 protected:
  void SetUp() override {
    ModuleCompany::SetUp();
    set_command_line();
    ASSERT_EQ(ar_load_ar_common_module("", "", "9.8.45"), 1);
    arFileOpenRequest request{};
    request.kind = 1;
    request.destination = 1;  // made when absent
    activity_ = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
    ASSERT_GT(activity_, 0);
  }
  // Undoes SetUp in reverse: files are closed while the common module is still loaded, and the
  // company goes last.
  void TearDown() override {
    xio_close_all();
    ar_release_ar_common_module();
    ModuleCompany::TearDown();
  }
  // Every call overwrites the same T.TPL, so an earlier path then reads the new text. The unnamed
  // stream closes at the end of its statement, so the text is on disk before the path is returned.
  fs::path Template(const std::string& text) {
    const fs::path path = folder_ / "T.TPL";
    std::ofstream(path) << text;
    return path;
  }

  short activity_ = 0;
};

TEST_F(ImportTemplate, RecordIdsAndRequiredFieldsAreChecked) {
  struct Case {
    std::string text;
    // Makes RTAXID a required field: the second and third cases share one text, which passes with
    // false and is refused with true.
    bool taxes;
    std::string line;  // "" when usable
  } cases[] = {
      {kHead + kInvoice + kLine, true, ""},
      {kHead + kInvoice + "record D = ARA 3: RTYPE, RAMT\n", false, ""},
      {kHead + kInvoice + "record D = ARA 3: RTYPE, RAMT\n", true,
       "Template error: required field is missing \"RTAXID\" (tax ID). (609)"},
      {kHead + "record H = ARA 2: ACUST, AAMT\n" + kLine, false,
       "Template error: invalid record ID.  Change H to I (607)"},
      {kHead + kInvoice + "record d = ARA 3: RAMT\n", false, "Template error: invalid record ID.  Change d to D (607)"},
      {kHead + kInvoice + "record J = ARA 2: ACUST, AAMT\n" + kLine, false,
       "Template error: only one id is allowed for both invoices and distributions. (608)"},
      {kHead + kInvoice, false, "Template error: only one id is allowed for both invoices and distributions. (608)"},
      {kHead + "record I = ARA 2: AINV, AAMT\n" + kLine, false,
       "Template error: required field is missing \"ACUST\" (customer). (609)"},
      {kHead + "record I = ARA 2: ACUST\n" + kLine, false,
       "Template error: required field is missing \"AAMT\" (amount). (609)"},
      {kHead + kInvoice + "record D = ARA 3: RTYPE\n", false,
       "Template error: required field is missing \"RAMT\" (amount). (609)"},
  };
  for (const Case& c : cases) {
    wklImpTemplate tpl;
    std::vector<std::string> lines;
    const short status = ar_check_import_template(&tpl, Template(c.text), activity_, c.taxes, &lines);
    if (c.line.empty()) {
      EXPECT_EQ(status, 0) << c.text << (lines.empty() ? "" : lines[0]);
      EXPECT_TRUE(tpl.StartsGroup("I") && !tpl.StartsGroup("D"));
      EXPECT_TRUE(tpl.MayFollow("I", "D") && tpl.MayFollow("D", "D") && tpl.MayFollow("D", WKL_END_GROUP));
      EXPECT_FALSE(tpl.MayFollow("I", WKL_END_GROUP));
    } else {
      EXPECT_EQ(status, 8) << c.text;
      // Comparing the whole vector also fails the case if a second message is added to the
      // expected one.
      EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.text;
    }
  }
  // A template that cannot be read: the engine's reason, then the run's end.
  wklImpTemplate tpl;
  std::vector<std::string> lines;
  EXPECT_EQ(ar_check_import_template(&tpl, folder_ / "NONE.TPL", activity_, false, &lines), 8);
  // Fatal on purpose, since the next lines index both entries.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("Error: The template ")) << lines[0];
  EXPECT_EQ(lines[1], "Processing Aborted");
}

TEST_F(ImportTemplate, TheShippedTemplateIsUsableAndPrintsWithItsNote) {
  // Set only around the path lookup, so the template is found below the test's folder; the later
  // calls use the path itself.
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  const fs::path shipped = ar_import_template_path();
  unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(fs::exists(shipped));
  wklImpTemplate tpl;
  std::vector<std::string> lines;
  EXPECT_EQ(ar_check_import_template(&tpl, shipped, activity_, true, &lines), 0);

  auto print = [&](const fs::path& path) {
    const short printer = xp_open_printer({"Import Invoice Template Format", "Import Template", XP_WIDE, false});
    ar_print_import_format(printer, path, activity_);
    std::string where;
    // Closing the printer yields the path of the printout, so the text can be read only
    // afterwards.
    EXPECT_EQ(xp_close_printer(printer, &where), 0) << where;
    return testsupport::ReadFile(where);
  };
  const std::string printed = print(shipped);
  for (const char* expected : {"Description: AR invoices with distribution lines", "Version:     1",
                               "Only amount types 1 to 10 are valid.  All others will cause rejections."})
    EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;

  // Leaving out kHead drops the description and version lines, and each prints as none.
  const std::string bare = print(Template(kInvoice + kLine));
  EXPECT_NE(bare.find("Description: none"), std::string::npos) << bare;
  EXPECT_NE(bare.find("Version:     none"), std::string::npos);

  const std::string broken = print(Template(kHead + "record I = ARA 2: NOFIELD\n"));
  EXPECT_NE(broken.find("Error in template: Template line 3: the record type 2 of ARA has no field"), std::string::npos)
      << broken;
  EXPECT_NE(broken.find("Processing Aborted"), std::string::npos);
  // The layout must not be printed once the template has failed.
  EXPECT_EQ(broken.find("Record ID"), std::string::npos);
}

}  // namespace
