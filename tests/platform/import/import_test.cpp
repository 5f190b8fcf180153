// The import templates and the importer, over a company's activity file: templates that are
// refused, the groups a file falls into, every kind of malformed line rejected with its group
// whole in the reject file, and a seeded mutation run in which no group is lost or split.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/import/importer.h"
#include "platform/import/template.h"
#include "platform/io/io.h"
#include "platform/print/printer.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_company.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// The shipped template's records, in short: I customer, contract, id, draw, date, amount,
// retainage, reference, description, due date; D type, item, job, extra, cost code, tax group,
// tax id, exempt status, units, amount, retainage, accounting date and three accounts.
const std::string kInvoice = "I,ACME,,,,2026-04-01,1500.00,150.00,REF,Work,\n";
// The fields after the D hold their places even when empty: six empty ones stand between the job
// J100 and the amount. Both distribution lines must be read together with the invoice above, since
// 1000.00 + 500.00 makes its 1500.00 and 100.00 + 50.00 its retainage of 150.00.
const std::string kLine1 = "D,1,,J100,,,,,,,1000.00,100.00,,,,\n";
const std::string kLine2 = "D,2,,J100,,,,,,,500.00,50.00,,,,\n";
// Three lines long, which the line numbers expected in the tests below count on. It is built from
// the constants above it, so it must stay after them in this file.
const std::string kGroup = kInvoice + kLine1 + kLine2;

// Gives a test a temporary company with its activity file open for update, and a template object
// that knows that file. A test loads the template with Shipped() and then either runs Import_(),
// which collects what happened in a Run, or drives a wklImport by hand.
class Import : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    OpenCompany();
    xio_open_def def;
    ASSERT_EQ(xio_init_open_def(&def, (folder_ / "ACTIVITY.ARA").string(), XIO_UPDATE, 1, "ar_activity"), 0);
    ASSERT_EQ(xio_open_file(&def), 0);
    file_ = def.file;
    // Templates name a file by its code, as in "record I = ARA 2", and this map leads from the
    // code to the number of the open file. ARA is the only code in it, which is why a template
    // that names ARM is refused.
    map_ = {{"ARA", 1, file_}};
  }
  // The files are closed before the base class takes the company down, the reverse of the order in
  // SetUp.
  void TearDown() override {
    xio_close_all();
    TempCompany::TearDown();
  }

  // Binary mode keeps carriage returns and NUL bytes as given, which the byte-for-byte comparisons
  // need. The stream is a temporary, so it is closed at the end of its statement and the file is
  // complete when the path is returned. An older file of that name is replaced.
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The shipped template with the invoice's group rules, as the invoice import sets them.
  void Shipped() {
    std::string error;
    ASSERT_EQ(tpl_.wklImpTemplateCreate(x_resource_path("templates/ARARAIMP.TPL"), map_, &error), 0) << error;
    ASSERT_EQ(tpl_.wklImpAddGroup("I"), 0);
    ASSERT_EQ(tpl_.wklImpAddDependency("I", "D"), 0);
    ASSERT_EQ(tpl_.wklImpAddDependency("D", "D"), 0);
    ASSERT_EQ(tpl_.wklImpAddDependency("D", WKL_END_GROUP), 0);
  }

  // Only results has an entry for a group that was read. The other vectors grow with rejected
  // groups alone, so results {0, 1, 0} goes with codes[0], not codes[1].
  struct Run {
    std::vector<short> results;  // of each wklImportNextGroup but the last (2)
    std::vector<short> codes;
    std::vector<std::string> reasons;
    // The first counts lines of the import file, the second is the line of the reject file at
    // which the copied group starts.
    std::vector<long> error_lines, reject_lines;
    std::string rejects;  // the reject file after the close
    int records = 0;      // handed to the callback
  };

  // Imports a file's bytes through the shipped template, copying the groups in error.
  Run Import_(const std::string& bytes, const std::function<bool(const wklImpCursor&, std::string*)>& check = {}) {
    Run run;
    // The names are the same on every call, so a test may call this repeatedly. The true passed to
    // wklImpFileNames below lets the new reject file replace that of the call before.
    const fs::path in = Write("in.txt", bytes), out = folder_ / "rejects.txt";
    wklImport importer(tpl_);
    std::string error;
    EXPECT_EQ(importer.wklImpFileNames(in, out, true, &error), 0) << error;
    // The record is counted before the check, so a refused one counts too. Without a check every
    // record is accepted.
    importer.wklImpSetRecordCallback([&](const wklImpCursor& record, std::string* why) {
      ++run.records;
      return check ? check(record, why) : true;
    });
    // The result is 0 for a group that was read, 1 for one in error and 2 when there are no more
    // groups.
    for (short result; (result = importer.wklImportNextGroup()) != 2;) {
      run.results.push_back(result);
      if (result != 1) continue;
      // The error and the copy concern the group just returned, so they are taken here, before the
      // next call moves on.
      run.codes.push_back(importer.ErrorCode());
      run.reasons.push_back(importer.ErrorText());
      run.error_lines.push_back(importer.ErrorLine());
      run.reject_lines.push_back(importer.wklGroupToRejectFile());
    }
    // The reject file gets its name only at this close, so it cannot be read any earlier. With
    // these arguments the import file keeps its name.
    EXPECT_EQ(importer.wklImpTimeStampAndCloseFile(0, 0, ""), 0);
    run.rejects = ReadFile(out);
    return run;
  }

  short file_ = 0;
  std::vector<file_num_map> map_;
  wklImpTemplate tpl_;
};

TEST_F(Import, TemplatesThatCannotBeUsedAreRefusedWithTheirLine) {
  const std::string head = "description = t\nversion = 1\n";
  struct Case {
    std::string text;
    std::string reason;  // "" for a usable template
  } cases[] = {
      {head + "record I = ARA 2: ACUST, AAMT\n", ""},
      {head + "encoding = iso-8859-1\ndelimiter = tab\nquote = none\ndate order = dmy\nrecord I = ARA 2: ACUST\n", ""},
      {head + "record I = ARA 2: ACUST, ANOTHERE\n", "line 3: the record type 2 of ARA has no field \"ANOTHERE\""},
      {head + "record I = ARM 2: ACUST\n", "line 3: the file code \"ARM\" is not one"},
      {head + "record I = ARA 9: ACUST\n", "line 3: the file ARA has no record type 9"},
      {head + "record I = ARA x: ACUST\n", "line 3: \"x\" is not a record type"},
      {head + "record I = ARA 2: ACUST\nrecord I = ARA 3: RAMT\n", "line 4: the record id \"I\" is defined twice"},
      {head + "record I = ARA 2: ACUST, ACUST\n", "the field \"ACUST\" is given twice"},
      {head + "record I = ARA 2 ACUST\n", "line 3: \"record ID = FILE TYPE"},
      {head + "encoding = UTF-16\nrecord I = ARA 2: ACUST\n", "line 3: the encoding must be"},
      {head + "delimiter = ;;\nrecord I = ARA 2: ACUST\n", "line 3: the delimiter must be"},
      {head + "quote = ,\nrecord I = ARA 2: ACUST\n", "quote and delimiter are the same"},
      {head + "record I,X = ARA 2: ACUST\n", "holds the delimiter"},
      {head + "date order = YDM\nrecord I = ARA 2: ACUST\n", "line 3: the date order must be"},
      {head + "colour = red\n", "line 3: unknown key \"colour\""},
      {head + "just words\n", "line 3: \"key = value\" expected"},
      {head, "defines no record"},
  };
  // One template object serves all cases, so each creation has to start afresh: nearly every case
  // defines a record I, and if one were left from the case before, the next would be refused as
  // defined twice.
  for (const Case& c : cases) {
    std::string error;
    const short status = tpl_.wklImpTemplateCreate(Write("t.tpl", c.text), map_, &error);
    if (c.reason.empty()) {
      EXPECT_EQ(status, 0) << c.text << error;
    } else {
      EXPECT_EQ(status, 1) << c.text;
      // Only a part of the message is compared, so the file name or further advice may stand
      // around it.
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n" << error;
    }
  }
  std::string error;
  EXPECT_EQ(tpl_.wklImpTemplateCreate(folder_ / "absent.tpl", map_, &error), 1);
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST_F(Import, TheShippedTemplateNamesItsRecordsFieldsAndNotes) {
  Shipped();
  std::set<std::string> ids, fields;
  EXPECT_EQ(tpl_.wklImpWhatGivenIDsExist(file_, 2, &ids), 0);
  EXPECT_EQ(ids, std::set<std::string>{"I"});
  EXPECT_EQ(tpl_.wklImpWhatGivenIDsExist(file_, 3, &ids), 0);
  EXPECT_EQ(ids, std::set<std::string>{"D"});
  // The template has no record for type 1, which is no error. The set still held "D" from the call
  // above, so an empty set shows that the result replaces the old contents and is not added to
  // them.
  EXPECT_EQ(tpl_.wklImpWhatGivenIDsExist(file_, 1, &ids), 0);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(tpl_.wklImpWhatGivenIDsExist(999, 2, &ids), 1);
  EXPECT_EQ(tpl_.wklImpWhatFieldsExist("I", &fields), 0);
  // Each count is 0 or 1 in a set, so the sum is 3 only when all three fields are there.
  EXPECT_EQ(fields.count("ACUST") + fields.count("AAMT") + fields.count("ADUEDAT"), 3u);
  EXPECT_EQ(tpl_.wklImpWhatFieldsExist("X", &fields), 1);
  EXPECT_EQ(tpl_.wklImpAddDependency("I", "X"), 1);
  EXPECT_EQ(tpl_.wklImpAddUsageNote("D", "RNOPE", "x"), 1);
  // This accepted note is looked for in the printed format at the end of the test.
  EXPECT_EQ(tpl_.wklImpAddUsageNote("D", "RTYPE", "Only amount types 1 to 10 are valid."), 0);

  std::string description, version;
  const fs::path shipped = x_resource_path("templates/ARARAIMP.TPL");
  EXPECT_EQ(wklImpTemplate::wklImpTemplateDescription(shipped, &description), 0);
  EXPECT_EQ(wklImpTemplate::wklImpTemplateVersion(shipped, &version), 0);
  EXPECT_EQ(version, "1");
  // This template has a record but no version line, and asking for its version fails.
  EXPECT_EQ(wklImpTemplate::wklImpTemplateVersion(Write("bare.tpl", "record I = ARA 2: ACUST\n"), &version), 1);

  const short printer = xp_open_printer({"Import Format", "Import", XP_WIDE, false});
  EXPECT_EQ(tpl_.wklImpPrintImportFormat(printer, description, version), 0);
  std::string where;
  // The close gives the path of the printed output, so the text can be read only after it. On
  // failure the same string is shown as the message.
  ASSERT_EQ(xp_close_printer(printer, &where), 0) << where;
  const std::string printed = ReadFile(where);
  // The record id counts as field 1, so the amount, sixth of the values after the I, is printed as
  // number 7.
  for (const char* expected : {"Description: AR invoices with distribution lines", "Record ID \"I\": Activity",
                               "Record ID \"D\": Distribution", "    7  AAMT      amount", "RTYPE",
                               "Only amount types 1 to 10 are valid.", "Dates: year-month-day"})
    EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

TEST_F(Import, TheDefaultTemplateIsCopiedToTheUsersFolderOnlyWhenAbsent) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer getenv returned. The pointer
  // itself is still used at the end, but only to tell a variable that was unset from one that was
  // empty.
  const std::string before = saved ? saved : "";
  // Sends the user's data folder into the temporary company, so the test neither reads nor changes
  // the templates of whoever runs it.
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  const fs::path path = wklImpTemplatePath("ARARAIMP.TPL");
  EXPECT_EQ(path, folder_ / "data/Accounting/Template/ARARAIMP.TPL");
  EXPECT_EQ(ReadFile(path), ReadFile(x_resource_path("templates/ARARAIMP.TPL")));
  // Stands for a user's edit. The next call finds the file there and must return it as it is, not
  // copy the shipped one over it.
  std::ofstream(path) << "description = the user's own\n";
  EXPECT_EQ(ReadFile(wklImpTemplatePath("ARARAIMP.TPL")), "description = the user's own\n");
  // For a template that is not shipped, either an empty path or a path to nothing will do.
  EXPECT_TRUE(wklImpTemplatePath("NOSUCH.TPL").empty() || !fs::exists(wklImpTemplatePath("NOSUCH.TPL")));
  if (saved) setenv("XDG_DATA_HOME", before.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST_F(Import, ValuesReachTheCallbackTypedByTheDictionary) {
  Shipped();
  std::vector<x_value_def> seen;
  const Run run = Import_("I,ACME,C1,\"A,1\",7,2026-04-01,1500.00,-0.5,\"say \"\"hi\"\"\",\"two\nlines\",\n" + kLine1,
                          [&](const wklImpCursor& r, std::string*) {
                            if (r.FormatId() == "I") {
                              EXPECT_EQ(r.StartLine(), 1);
                              EXPECT_EQ(r.Text("AINV"), "A,1");
                              // Amounts arrive as whole hundredths: 1500.00 becomes 150000, and
                              // -0.5 with its single decimal becomes -50. RTYPE below is a plain
                              // number and stays 1.
                              EXPECT_EQ(r.Number("AAMT"), 150000);
                              EXPECT_EQ(r.Number("ARETHLD"), -50);
                              EXPECT_EQ(r.Text("AREF"), "say \"hi\"");
                              EXPECT_EQ(r.Text("ADESC"), "two\nlines");
                              EXPECT_EQ(r.Date("AINVDAT"), testsupport::D(2026, 4, 1));
                              // An empty field reaches the callback as null, which keeps it apart
                              // from a real value. A field of the other record type, such as RAMT
                              // here, is not there at all.
                              EXPECT_TRUE(r.IsEmpty("ADUEDAT"));
                              EXPECT_TRUE(r.Get("ADUEDAT").flags & X_VALUE_NULL);
                              EXPECT_FALSE(r.Has("RAMT"));
                            } else {
                              EXPECT_EQ(r.StartLine(), 3);
                              EXPECT_EQ(r.Number("RTYPE"), 1);
                              EXPECT_EQ(r.Number("RAMT"), 100000);
                            }
                            return true;
                          });
  EXPECT_EQ(run.results, std::vector<short>{0}) << (run.reasons.empty() ? "" : run.reasons[0]);
  EXPECT_EQ(run.records, 2);
  EXPECT_EQ(run.rejects, "");
}

// Each row: a malformed (or odd but sound) group between two good ones. A bad group is rejected
// with its code, only it is in the reject file, byte for byte, and the good groups are read.
TEST_F(Import, EveryKindOfMalformedGroupIsRejectedWholeAndTheRestIsRead) {
  Shipped();
  const std::string huge(1024 * 1024, 'x');
  // An array, because a std::string made from the bare literal would stop at the NUL. The row
  // below passes sizeof nul - 1, which keeps the NUL in the middle and drops the terminator. The
  // NUL follows "J1", hence character 3, and with the D as field 1 the job is field 4.
  const char nul[] = "D,1,,J1\0,,,,,,,1000.00,100.00,,,,\n";
  struct Case {
    const char* what;
    std::string group;
    short code;            // 0: the group is sound and read
    std::string reject;    // what the reject file holds when it differs from the group
    const char* reason = "";  // a part of the reason given, where the row checks it
  } cases[] = {
      {"I without D", kInvoice, WKL_IMP_INCOMPLETE_GROUP, ""},
      // A record the template does not know is a group of its own, not a part of the one before.
      {"unknown record id", "X,1\n", WKL_IMP_UNKNOWN_ID, ""},
      {"too many fields", kInvoice + "D,1,,J100,,,,,,,1000.00,100.00,,,,,extra\n", WKL_IMP_TOO_MANY_FIELDS, ""},
      {"too few fields", "I,ACME,,,,2026-04-01,1500.00\n" + kLine1, WKL_IMP_TOO_FEW_FIELDS, ""},
      {"unterminated quote", "I,ACME,,\"open,,,2026-04-01,1500.00,150.00,,,\n" + kLine1 + kLine2,
       WKL_IMP_OPEN_QUOTE, ""},
      {"text after a closing quote", "I,\"ACME\"x,,,,2026-04-01,1500.00,150.00,,,\n" + kLine1 + kLine2,
       WKL_IMP_STRAY_QUOTE, ""},
      {"quote inside a value", "I,AC\"ME,,,,2026-04-01,1500.00,150.00,,,\n" + kLine1 + kLine2, WKL_IMP_STRAY_QUOTE, ""},
      {"quoted delimiter", "I,ACME,,\"A,1\",,2026-04-01,1500.00,150.00,,,\n" + kLine1 + kLine2, 0, ""},
      {"quoted line break", "I,ACME,,,,2026-04-01,1500.00,150.00,,\"two\nlines\",\n" + kLine1 + kLine2, 0, ""},
      {"CRLF line ends", "I,ACME,,,,2026-04-01,1500.00,150.00,,,\r\nD,1,,J100,,,,,,,1000.00,100.00,,,,\r\n" + kLine2, 0, ""},
      {"Latin-1 byte in UTF-8", "I,CAF\xC9,,,,2026-04-01,1500.00,150.00,,,\n" + kLine1 + kLine2, WKL_IMP_BAD_ENCODING, ""},
      {"NUL byte", kInvoice + std::string(nul, sizeof nul - 1) + kLine2, WKL_IMP_CONTROL_BYTE, "",
       "Field 4 (RJOB) holds the control byte 0x00 at character 3."},
      {"1 MB line", kInvoice + "D," + huge + "\n" + kLine2, WKL_IMP_TOO_LONG, ""},
      {"1 MB line in an open quote", kInvoice + "D,\"" + huge + "\n" + kLine2, WKL_IMP_TOO_LONG, ""},
      {"customer longer than its field", "I,ACMECONSTRUCTION,,,,2026-04-01,1500.00,150.00,,,\n" + kLine1 + kLine2,
       WKL_IMP_TEXT_TOO_LONG, ""},
      {"amount with letters", kInvoice + "D,1,,J100,,,,,,,1O00.00,100.00,,,,\n" + kLine2, WKL_IMP_NOT_A_NUMBER, ""},
      {"amount with two points", kInvoice + "D,1,,J100,,,,,,,1000.0.0,100.00,,,,\n" + kLine2, WKL_IMP_NOT_A_NUMBER, ""},
      {"amount with a thousands comma", "I,ACME,,,,2026-04-01,\"1,500.00\",150.00,,,\n" + kLine1 + kLine2,
       WKL_IMP_NOT_A_NUMBER, ""},
      {"amount with three decimals", kInvoice + "D,1,,J100,,,,,,,1000.000,100.00,,,,\n" + kLine2,
       WKL_IMP_TOO_MANY_DECIMALS, ""},
      {"amount beyond the field", kInvoice + "D,1,,J100,,,,,,,99999999999999999.00,100.00,,,,\n" + kLine2,
       WKL_IMP_NUMBER_TOO_LARGE, ""},
      {"amount type beyond a short", kInvoice + "D,70000,,J100,,,,,,,1000.00,100.00,,,,\n" + kLine2,
       WKL_IMP_NUMBER_TOO_LARGE, ""},
      {"2026-02-30", "I,ACME,,,,2026-02-30,1500.00,150.00,,,\n" + kLine1 + kLine2, WKL_IMP_BAD_DATE, ""},
      {"date in the wrong order", "I,ACME,,,,04-01-2026,1500.00,150.00,,,\n" + kLine1 + kLine2, WKL_IMP_BAD_DATE, ""},
      {"last line without a line end", kGroup.substr(0, kGroup.size() - 1), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This group can lack its line end only at the end of the file, so no good group follows it
    // and two results are expected instead of three.
    const bool last = std::string(c.what) == "last line without a line end";
    const std::string file = kGroup + c.group + (last ? "" : kGroup);
    const Run run = Import_(file);
    if (c.code == 0) {
      EXPECT_EQ(run.results, std::vector<short>(last ? 2 : 3, 0));
      EXPECT_EQ(run.rejects, "");
      continue;
    }
    // Fatal on a mismatch, because the lines below use index 0 of vectors that are empty when no
    // group was rejected.
    ASSERT_EQ(run.results, (std::vector<short>{0, 1, 0}));
    EXPECT_EQ(run.codes[0], c.code) << run.reasons[0];
    EXPECT_FALSE(run.reasons[0].empty());
    // An empty reason is part of any text, so rows that give none pass here.
    EXPECT_THAT(run.reasons[0], ::testing::HasSubstr(c.reason));
    // The good group before it is not copied, so the bad one starts the reject file.
    EXPECT_EQ(run.reject_lines[0], 1);
    // Compared inside EXPECT_TRUE so that a failure prints 200 characters and not the whole text,
    // which is over a megabyte in two rows.
    EXPECT_TRUE(run.rejects == (c.reject.empty() ? c.group : c.reject)) << run.rejects.substr(0, 200);
  }
}

TEST_F(Import, FilesWithoutGroupsAndMarksOutsideGroups) {
  Shipped();
  EXPECT_TRUE(Import_("").results.empty());
  EXPECT_TRUE(Import_("\n\n  \n").results.empty());
  // Records that cannot start a group make one group of their own.
  const Run lines = Import_(kLine1 + kLine2);
  // One code for two lines shows that they were joined in a single group and not rejected one by
  // one.
  EXPECT_EQ(lines.codes, std::vector<short>{WKL_IMP_OUT_OF_ORDER});
  EXPECT_EQ(lines.rejects, kLine1 + kLine2);
  // A byte-order mark belongs to no group: a rejected first group is copied without it.
  const Run run = Import_("\xEF\xBB\xBF" + kInvoice + kGroup);
  ASSERT_EQ(run.results, (std::vector<short>{1, 0}));
  EXPECT_EQ(run.rejects, kInvoice);
  EXPECT_EQ(Import_("\xEF\xBB\xBF" + kGroup).results, std::vector<short>{0});
}

TEST_F(Import, ARefusedRecordRejectsItsGroupAtItsLine) {
  Shipped();
  // Blank lines go with the group before them.
  const std::string second = kInvoice + kLine1 + "D,11,,J100,,,,,,,500.00,50.00,,,,\n" + "\n";
  const Run run = Import_(kGroup + second + kGroup + second, [](const wklImpCursor& r, std::string* why) {
    // The record id is tested first because RTYPE is a field of the D record only.
    if (r.FormatId() == "D" && r.Number("RTYPE") > 10) {
      *why = "Invalid amount type.: 11 (629)";
      return false;
    }
    return true;
  });
  ASSERT_EQ(run.results, (std::vector<short>{0, 1, 0, 1}));
  EXPECT_EQ(run.codes, (std::vector<short>{WKL_IMP_REFUSED, WKL_IMP_REFUSED}));
  EXPECT_EQ(run.reasons[0], "Invalid amount type.: 11 (629)");
  EXPECT_EQ(run.error_lines, (std::vector<long>{6, 13}));
  EXPECT_EQ(run.reject_lines, (std::vector<long>{1, 5}));
  EXPECT_EQ(run.rejects, second + second);
}

TEST_F(Import, FileNamesThatCannotServeAreRefusedBeforeAnythingIsRead) {
  Shipped();
  const fs::path in = Write("in.txt", kGroup), existing = Write("old.txt", "old rejects\n");
  std::string error;
  {
    wklImport importer(tpl_);
    EXPECT_EQ(importer.wklImpFileNames(folder_ / "absent.txt", folder_ / "r.txt", true, &error), WKL_IMP_FILE_UNREADABLE);
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    // After refused names there is nothing to read, and the first call already reports the end.
    EXPECT_EQ(importer.wklImportNextGroup(), 2);
  }
  struct Case {
    fs::path reject;
    bool replace;
    const char* reason;
  } cases[] = {
      {in, true, "cannot be the import file"},
      {folder_ / "." / "in.txt", true, "cannot be the import file"},
      {existing, false, "exists already"},
      {folder_, true, "exists already"},
      {folder_ / "no such folder" / "r.txt", true, "cannot be written in"},
      {"", true, "No reject file"},
  };
  // Leave to replace does not help when the reject file is the import file, also when spelled with
  // a "." in its path, or when the name is a folder.
  for (const Case& c : cases) {
    wklImport importer(tpl_);
    EXPECT_EQ(importer.wklImpFileNames(in, c.reject, c.replace, &error), WKL_IMP_REJECT_UNWRITABLE) << c.reject;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // No refusal may have touched the files that were named, neither the import file nor the old
  // rejects.
  EXPECT_EQ(ReadFile(in), kGroup);
  EXPECT_EQ(ReadFile(existing), "old rejects\n");
}

TEST_F(Import, TheRejectFileTakesItsNameOnlyAtTheClose) {
  Shipped();
  const fs::path in = Write("in.txt", kInvoice + kGroup), out = Write("r.txt", "old rejects\n");
  auto names = [&] {
    std::set<std::string> all;
    for (const auto& entry : fs::directory_iterator(folder_)) all.insert(entry.path().filename());
    return all;
  };
  // Taken after both files are written, so any name that appears later comes from the importer.
  const std::set<std::string> before = names();
  std::string error;
  {
    wklImport importer(tpl_);
    ASSERT_EQ(importer.wklImpFileNames(in, out, true, &error), 0) << error;
    ASSERT_EQ(importer.wklImportNextGroup(), 1);
    EXPECT_EQ(importer.wklGroupToRejectFile(), 1);
    EXPECT_EQ(importer.wklImportNextGroup(), 0);
    // The last group has been read, so all is done although the call that returns 2 was never
    // made.
    EXPECT_EQ(importer.wklImpPercentDone(), 100);
    EXPECT_EQ(ReadFile(out), "old rejects\n");
  }  // ended without the close: the old file stands and nothing else is left
  EXPECT_EQ(ReadFile(out), "old rejects\n");
  EXPECT_EQ(names(), before);

  wklImport importer(tpl_);
  ASSERT_EQ(importer.wklImpFileNames(in, out, true, &error), 0);
  ASSERT_EQ(importer.wklImportNextGroup(), 1);
  // Only the lone invoice has been read and a whole group is still to come, so the progress lies
  // strictly between the ends.
  EXPECT_GT(importer.wklImpPercentDone(), 0);
  EXPECT_LT(importer.wklImpPercentDone(), 100);
  importer.wklGroupToRejectFile();
  // The 1 has the import file renamed at the close, with ".done" as the ending of its new name.
  EXPECT_EQ(importer.wklImpTimeStampAndCloseFile(1, 0, ".done"), 0);
  EXPECT_EQ(ReadFile(out), kInvoice);
  EXPECT_FALSE(fs::exists(in));
  int stamped = 0;
  // What stands between "in.txt." and ".done" changes from run to run, so only the two ends are
  // compared.
  for (const auto& entry : fs::directory_iterator(folder_))
    stamped += entry.path().filename().string().starts_with("in.txt.") && entry.path().string().ends_with(".done");
  EXPECT_EQ(stamped, 1);
}

// A run killed (SIGKILL) after it copied a group to the reject file leaves the old reject file as
// it was and nothing of its own: the new one was never named.
TEST_F(Import, AKilledRunLeavesNoRejectFileBehind) {
  Shipped();
  const fs::path in = Write("in.txt", kInvoice + kGroup), out = Write("r.txt", "old rejects\n");
  std::set<std::string> before;
  for (const auto& entry : fs::directory_iterator(folder_)) before.insert(entry.path().filename());
  // The child sends one byte through this pipe after its copy, so the parent does not kill it too
  // early.
  int copied[2];
  ASSERT_EQ(pipe(copied), 0);
  const pid_t child = fork();
  if (child == 0) {
    wklImport importer(tpl_);
    std::string error;
    // Stays 0 when a step fails, and the parent then sees 0 where it expects 1, the line at which
    // the copied group starts.
    char line = 0;
    if (importer.wklImpFileNames(in, out, true, &error) == 0 && importer.wklImportNextGroup() == 1)
      line = static_cast<char>(importer.wklGroupToRejectFile());
    // _exit ends the child without exit handlers or destructors, so it cannot run the parent's
    // cleanup a second time.
    if (write(copied[1], &line, 1) != 1) _exit(1);
    // Waits to be killed with the importer still alive, so its destructor gets no chance to tidy
    // up.
    for (;;) pause();
  }
  char line = 0;
  ASSERT_EQ(read(copied[0], &line, 1), 1);
  EXPECT_EQ(line, 1);
  kill(child, SIGKILL);
  int status = 0;
  // The folder is listed only after the child is really gone. The status then shows that a signal
  // ended it and not an exit of its own.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  close(copied[0]);
  close(copied[1]);
  std::set<std::string> after;
  for (const auto& entry : fs::directory_iterator(folder_)) after.insert(entry.path().filename());
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadFile(out), "old rejects\n");
}

// A valid file of many groups, mutated at random with a fixed seed: cut lines, flipped bytes, stray
// delimiters, quotes and line breaks. No crash (the sanitizers watch), the groups partition the
// file (copying every group gives back the file), and each group is read or rejected whole.
TEST_F(Import, MutatedFilesArePartitionedIntoWholeGroups) {
  Shipped();
  // The numbers of this generator are fixed by the standard, but how a distribution uses them is
  // not, so another standard library may make other mutations from the same seed.
  std::mt19937 random(20260401);
  std::string valid;
  for (int g = 0; g < 60; ++g) {
    // Each invoice holds a quoted comma, a doubled quote and a quoted line break, so that a
    // mutation can also break the quoting: for group 0 the reference reads R,"0.
    valid += "I,CUST" + std::to_string(g) + ",,INV" + std::to_string(g) + ",,2026-04-01,1500.00,150.00,\"R,\"\"" +
             std::to_string(g) + "\",\"desc\nmore\",\n";
    // Gives groups of 1 to 4 distribution lines, in turn.
    for (int l = 0; l < 1 + g % 4; ++l) valid += "D," + std::to_string(1 + l) + ",,J100,,,,,,,375.00,37.50,,,,\n";
  }
  const char stray[] = {',', '"', '\n', '\0', '\r', '\xC3', 'I', 'D', '.', '-'};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string file = valid;
    // Rounds make from 1 to 12 mutations, one more each round and then starting again.
    for (int m = 0; m < 1 + round % 12; ++m) {
      // Made anew for each mutation because the size changes. The upper bound needs a file that is
      // not empty, which the check at the end of the loop ensures.
      std::uniform_int_distribution<size_t> at(0, file.size() - 1);
      switch (random() % 4) {
        case 0: {  // cut the rest of a line
          // The line break itself stays, so a cut does not join two lines. In a last line without
          // one, everything to the end goes.
          const size_t from = at(random), end = file.find('\n', from);
          file.erase(from, end == std::string::npos ? std::string::npos : end - from);
          break;
        }
        case 1:
          // Flips a single bit of one byte.
          file[at(random)] ^= static_cast<char>(1 << (random() % 8));
          break;
        default:
          file.insert(at(random), 1, stray[random() % sizeof stray]);
          break;
      }
      if (file.empty()) file = "x";
    }
    const fs::path in = Write("in.txt", file);
    // Every group copied: the copies are the file.
    {
      // Groups read without error are copied too, so the copy has to work after result 0 as well
      // as after 1.
      wklImport importer(tpl_);
      std::string error;
      ASSERT_EQ(importer.wklImpFileNames(in, folder_ / "all.txt", true, &error), 0);
      while (importer.wklImportNextGroup() != 2) ASSERT_GT(importer.wklGroupToRejectFile(), 0);
      ASSERT_EQ(importer.wklImpTimeStampAndCloseFile(0, 0, ""), 0);
      const std::string copied = ReadFile(folder_ / "all.txt");
      // A mutation may take the last line end away, and the copy may then have one added.
      EXPECT_TRUE(copied == file || copied == file + "\n");
    }
    // Read or rejected whole: a read group handed all its records to the callback, a rejected
    // one is copied; read plus rejected is every group.
    int records = 0, groups = 0, read = 0, rejected = 0;
    // A new importer reads the same file from its start, now with a callback that counts the
    // records.
    wklImport importer(tpl_);
    std::string error;
    ASSERT_EQ(importer.wklImpFileNames(in, folder_ / "r.txt", true, &error), 0);
    importer.wklImpSetRecordCallback([&](const wklImpCursor& r, std::string*) {
      ++records;
      return r.FormatId() == "I" || r.FormatId() == "D";
    });
    for (short result; (result = importer.wklImportNextGroup()) != 2;) {
      ++groups;
      if (result == 0) {
        ++read;
        // A group that was read must have handed over exactly as many records as the importer says
        // it has.
        EXPECT_EQ(records, importer.GroupRecords());
      } else {
        ++rejected;
        EXPECT_NE(importer.ErrorCode(), 0);
        EXPECT_GE(importer.ErrorLine(), importer.GroupStartLine());
        EXPECT_GT(importer.wklGroupToRejectFile(), 0);
      }
      // Reset after rejected groups too, as some of their records may have reached the callback
      // before the error.
      records = 0;
    }
    EXPECT_EQ(read + rejected, groups);
    // Without this, an importer that rejected everything would pass.
    EXPECT_GT(read, 0);
    EXPECT_EQ(importer.wklImpTimeStampAndCloseFile(0, 1, ""), 0);
  }
}

}  // namespace
