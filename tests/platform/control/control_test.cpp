/*
 * Checks a company's control file through the calls that read and change it: folders per file
 * code, switches between pairs of applications, the accounting method, and the company's own
 * words, lists and formats. Every test gets a fresh temporary company. The saving tests share one
 * path: open with 1, put, write, close, then reopen the company and read again, so that the answer
 * has to come from storage. Words, lists and formats are also held for the whole process, so those
 * tests reset them to imitate a new run; otherwise a value still in memory could pass for a loaded
 * one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/text/custom_lists.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "tests/support/temp_company.h"

namespace {

// A fresh company in a folder of its own, closed and removed afterwards.
class ControlFile : public testsupport::TempCompany {
 protected:
  void SetUp() override { OpenCompany(); }
  void TearDown() override {
    // Closing the company drops a control file a failed test left open.
    TempCompany::TearDown();
    // Descriptions and formats outlive the company, so the next test would start with this test's
    // words and masks. The resets come after the close because closing a control file puts the
    // last written words back, which would undo an earlier reset.
    xk_reset_custom_descriptions();
    xk_reset_formats();
  }
  // Makes the next read come from the stored file of the same company. It has no reset of its own
  // for words, lists and formats, so a test that imitates another run calls those resets too.
  void Reopen() {
    db::Company::close();
    OpenCompany();
  }
};

// Sets the two application codes and leaves the other members as the empty initializer made them,
// so a test fills in the switches it needs. A code too long for its member is cut and still ends
// in a null.
xc_interface_def Pair(const char* from, const char* to) {
  xc_interface_def def{};
  std::snprintf(def.from, sizeof def.from, "%s", from);
  std::snprintf(def.to, sizeof def.to, "%s", to);
  return def;
}

TEST_F(ControlFile, NewCompanyGetsDefaults) {
  xc_control_def def{};
  ASSERT_EQ(xc_get_control_def(&def), XC_OK);
  EXPECT_EQ(def.accounting_method, XC_ACCRUAL);

  for (const char* code : {"ARM", "ARV", "ARA", "ART", "ARS", "GLM", "JCM", "arm"}) {
    // The "x" shows that the call really stores the empty folder instead of leaving the string
    // alone. The lower-case "arm" must find the same row as "ARM".
    std::string folder = "x";
    EXPECT_TRUE(xc_file_control_folder(code, &folder)) << code;
    EXPECT_EQ(folder, "") << code;
  }
  std::string folder;
  EXPECT_FALSE(xc_file_control_folder("ZZZ", &folder));
  EXPECT_FALSE(xc_file_control_folder("../", &folder));

  // Unlike xc_file_control_folder, which gives the folder relative to the company, this call fills
  // in the full path with a slash at the end. An empty relative folder therefore becomes the
  // company folder plus "/".
  xc_file_control_def file{};
  std::strcpy(file.code, "ARM");
  ASSERT_EQ(xc_get_file_control_def(&file), XC_OK);
  EXPECT_EQ(std::string(file.folder), folder_.generic_string() + "/");
  EXPECT_EQ(file.flag, 0);

  for (const char* to : {"GL", "JC", "CN", "TX", "CM"}) {
    EXPECT_EQ(zc_interface_active("AR", to), 1) << to;
    EXPECT_EQ(zc_interface_active("", to), 1) << to;
    EXPECT_EQ(zc_create_entries("AR", to), 1) << to;
  }
  EXPECT_EQ(zc_interface_active("SM", "AR"), 0);
  EXPECT_EQ(zc_interface_active("AR", "XX"), 0);
  xc_interface_def cn = Pair("AR", "CN");
  ASSERT_EQ(xc_get_interface_def(&cn), XC_OK);
  // Reads the bytes at offset 10 instead of a named member, which pins the layout of the struct: a
  // member added or resized in front of them would fail here. Copying with memcpy avoids an
  // unaligned or wrongly typed access.
  short word_at_10;
  std::memcpy(&word_at_10, reinterpret_cast<const char*>(&cn) + 10, sizeof word_at_10);
  EXPECT_EQ(word_at_10, 2);  // contract entries carry their batch keys

  EXPECT_EQ(xa_appl_installed("GL"), 1);
  EXPECT_EQ(xa_appl_installed("BL"), 1);
  EXPECT_EQ(xa_appl_installed("SM"), 0);
}

TEST_F(ControlFile, NothingWithoutACompany) {
  db::Company::close();
  EXPECT_EQ(xc_open_control_file(1), -1);
  std::string folder;
  EXPECT_FALSE(xc_file_control_folder("ARM", &folder));
  EXPECT_EQ(zc_interface_active("AR", "GL"), 0);
  xc_control_def def{};
  EXPECT_EQ(xc_get_control_def(&def), XC_NOT_FOUND);
  // TearDown still has a company to close, as after the other tests.
  db::Company::open(folder_);
}

TEST_F(ControlFile, FileControlFoldersStayBelowTheCompany) {
  EXPECT_EQ(xc_put_file_control_def("ARA", "history", 0), XC_NOT_OPEN);
  ASSERT_EQ(xc_open_control_file(1), 1);
  // The path is stored in its plain form: the "." step and the last slash go, and "data/history"
  // is what comes back below.
  EXPECT_EQ(xc_put_file_control_def("ARA", "data/./history/", 0), XC_OK);
  // An upward step is refused even behind a downward one: "data/../../x" enters data, leaves it
  // again and then climbs one level above the company. An absolute path and a backslash are
  // refused as well.
  for (const char* bad : {"../other", "/etc", "data/../../x", "a\\b"})
    EXPECT_EQ(xc_put_file_control_def("ARA", bad, 0), XC_BAD_VALUE) << bad;
  EXPECT_EQ(xc_put_file_control_def("TOOLONG", "", 0), XC_BAD_VALUE);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();

  Reopen();
  std::string folder;
  ASSERT_TRUE(xc_file_control_folder("ara", &folder));
  EXPECT_EQ(folder, "data/history");
  xc_file_control_def file{};
  std::strcpy(file.code, "ARA");
  ASSERT_EQ(xc_get_file_control_def(&file), XC_OK);
  EXPECT_EQ(std::string(file.folder), folder_.generic_string() + "/data/history/");
}

TEST_F(ControlFile, InterfaceDeactivatedThenReread) {
  xc_interface_def cn = Pair("AR", "CN");
  EXPECT_EQ(xc_deactivate_interface(&cn), XC_NOT_OPEN);
  ASSERT_EQ(xc_open_control_file(0), 1);  // a probe may not change anything
  EXPECT_EQ(xc_deactivate_interface(&cn), XC_NOT_OPEN);
  EXPECT_EQ(xc_wr_control_file(), 0);
  xc_cls_control_file();

  ASSERT_EQ(xc_open_control_file(1), 1);
  ASSERT_EQ(xc_deactivate_interface(&cn), XC_OK);
  EXPECT_EQ(zc_interface_active("AR", "CN"), 0);  // seen at once in this process
  // Creating entries depends on the active switch too: the pair answered 1 by default, and
  // deactivating it is enough to make this 0.
  EXPECT_EQ(zc_create_entries("AR", "CN"), 0);
  ASSERT_EQ(xc_rd_control_file(), 1);             // re-reading drops the change
  EXPECT_EQ(zc_interface_active("AR", "CN"), 1);
  ASSERT_EQ(xc_deactivate_interface(&cn), XC_OK);
  xc_cls_control_file();                           // so does closing without writing
  EXPECT_EQ(zc_interface_active("AR", "CN"), 1);

  ASSERT_EQ(xc_open_control_file(1), 1);
  ASSERT_EQ(xc_deactivate_interface(&cn), XC_OK);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  Reopen();
  EXPECT_EQ(zc_interface_active("AR", "CN"), 0);
  // The lower-case codes must find the pair. Deactivating clears the active switch but keeps the
  // detail level at 2, so the pair does not lose its setting.
  xc_interface_def read = Pair("ar", "cn");
  ASSERT_EQ(xc_get_interface_def(&read), XC_OK);
  EXPECT_EQ(read.active, 0);
  EXPECT_EQ(read.detail, 2);
  EXPECT_EQ(zc_interface_active("AR", "JC"), 1);   // the others are untouched
}

TEST_F(ControlFile, InterfaceSwitches) {
  ASSERT_EQ(xc_open_control_file(1), 1);
  xc_interface_def gl = Pair("AR", "GL");
  gl.active = 1;
  gl.detail = 1;
  gl.create_entries = 0;
  ASSERT_EQ(xc_put_interface_def(&gl), XC_OK);
  EXPECT_EQ(zc_interface_active("AR", "GL"), 1);
  EXPECT_EQ(zc_create_entries("AR", "GL"), 0);
  xc_interface_def bl = Pair("AR", "BL");
  // Activating a pair that the file does not hold adds it. It then creates entries as well,
  // although the test did not set that member, and an empty first code finds it too.
  ASSERT_EQ(xc_activate_interface(&bl), XC_OK);   // a new pair
  EXPECT_EQ(zc_interface_active("AR", "BL"), 1);
  EXPECT_EQ(zc_create_entries("", "BL"), 1);
  // A refused put must leave the stored pair as it was: after the reopen below, AR to GL still
  // creates no entries.
  gl.detail = 3;
  EXPECT_EQ(xc_put_interface_def(&gl), XC_BAD_VALUE);
  xc_interface_def bad = Pair("A R", "GL");
  EXPECT_EQ(xc_activate_interface(&bad), XC_BAD_VALUE);
  ASSERT_EQ(xc_put_appl_installed("sm", 1), XC_OK);
  EXPECT_EQ(xc_put_appl_installed("SM", 2), XC_BAD_VALUE);
  EXPECT_EQ(xa_appl_installed("SM"), 1);
  xc_control_def def{XC_CASH};
  ASSERT_EQ(xc_put_control_def(&def), XC_OK);
  // The refused 4 stays in the test's own struct, so the XC_CASH read into it after the reopen can
  // only come from the file.
  def.accounting_method = 4;
  EXPECT_EQ(xc_put_control_def(&def), XC_BAD_VALUE);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();

  Reopen();
  EXPECT_EQ(zc_create_entries("AR", "GL"), 0);
  EXPECT_EQ(zc_interface_active("AR", "BL"), 1);
  EXPECT_EQ(xa_appl_installed("SM"), 1);
  ASSERT_EQ(xc_get_control_def(&def), XC_OK);
  EXPECT_EQ(def.accounting_method, XC_CASH);
}

TEST_F(ControlFile, CustomDescriptionSavedAndLoadedOnOpen) {
  ASSERT_EQ(xc_open_control_file(1), 1);
  ASSERT_EQ(xc_put_custom_description(300, "client", ""), XC_OK);
  ASSERT_EQ(xc_put_custom_description(313, "1-30 days", ""), XC_OK);
  EXPECT_EQ(xc_put_custom_description(300, "two\nlines", ""), XC_BAD_VALUE);
  // An empty plural is made from the singular, so "client" gives "Clients" here with a capital.
  // Term 301 brings its own plural because "people" cannot be made that way. The refused text with
  // a line break has not replaced "client".
  EXPECT_EQ(wklRepTermCode("<300IP>"), "Clients");  // in the texts at once
  ASSERT_EQ(xc_put_custom_description(301, "person", "people"), XC_OK);
  ASSERT_EQ(xc_wr_control_file(), 1);
  ASSERT_EQ(xc_put_custom_description(303, "agreement", ""), XC_OK);  // never written
  xc_cls_control_file();
  EXPECT_EQ(wklRepTermCode("<303>"), "contract");   // closing dropped it from the texts too

  // Another run: the texts hold the defaults until the control file is opened.
  xk_reset_custom_descriptions();
  Reopen();
  EXPECT_EQ(wklRepTermCode("<300>"), "customer");
  // Opening with 0 is enough to load the written words into the texts, and the close right after
  // it leaves them there.
  ASSERT_EQ(xc_open_control_file(0), 1);
  xc_cls_control_file();
  EXPECT_EQ(wklRepTermCode("<300P> <301P> <313F> <303>"), "clients people 1-30 days contract");

  ASSERT_EQ(xc_open_control_file(1), 1);
  ASSERT_EQ(xc_put_custom_description(300, "", ""), XC_OK);  // back to the default word
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  Reopen();
  ASSERT_EQ(xc_open_control_file(0), 1);
  xc_cls_control_file();
  EXPECT_EQ(wklRepTermCode("<300> <301>"), "customer person");
}

// The company's words of a custom list are kept like its descriptions: in the list at once, written
// with the control file, dropped by a close without a write, loaded by the next open.
TEST_F(ControlFile, CustomListWordsSavedAndLoadedOnOpen) {
  // Fetches and parses the list again at each call, so every check sees the words in force at that
  // moment and not an earlier copy.
  const auto word = [](short number) {
    std::string text;
    cListContainer types;
    EXPECT_TRUE(xk_get_custom_list(XK_ADJUSTMENT_TYPES, &text) && cl_string_to_cListContainer(text, &types));
    return cl_entry_text(types, number);
  };
  ASSERT_EQ(xc_open_control_file(1), 1);
  ASSERT_EQ(xc_put_custom_list(XK_ADJUSTMENT_TYPES, {{3, "Small balance"}, {6, "Credit on account"}}), XC_OK);
  EXPECT_EQ(xc_put_custom_list(XK_ADJUSTMENT_TYPES, {{11, "Eleven"}}), XC_BAD_VALUE);
  EXPECT_EQ(xc_put_custom_list(334, {{1, "No such list"}}), XC_BAD_VALUE);
  EXPECT_EQ(word(3), "Small balance");
  ASSERT_EQ(xc_wr_control_file(), 1);
  ASSERT_EQ(xc_put_custom_list(XK_ADJUSTMENT_TYPES, {{3, "Never written"}}), XC_OK);
  xc_cls_control_file();
  EXPECT_EQ(word(3), "Small balance") << "closing went back to what was written";

  // Another run: the defaults until the control file is opened.
  xk_reset_custom_lists();
  Reopen();
  EXPECT_EQ(word(6), "Unapplied credit");
  ASSERT_EQ(xc_open_control_file(0), 1);
  xc_cls_control_file();
  EXPECT_EQ(word(3), "Small balance");
  EXPECT_EQ(word(6), "Credit on account");

  ASSERT_EQ(xc_open_control_file(1), 1);
  // A put replaces all the company's words of the list, not just the entries it names. Entry 6 has
  // to be given again to be kept.
  ASSERT_EQ(xc_put_custom_list(XK_ADJUSTMENT_TYPES, {{6, "Credit on account"}}), XC_OK);  // 3 back to its default
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  xk_reset_custom_lists();
  Reopen();
  ASSERT_EQ(xc_open_control_file(0), 1);
  xc_cls_control_file();
  EXPECT_EQ(word(3), "Write off amount");
  EXPECT_EQ(word(6), "Credit on account");
  // TearDown resets descriptions and formats but not lists, so this test puts the default lists
  // back itself.
  xk_reset_custom_lists();
}

TEST_F(ControlFile, FormatSavedAndLoadedOnOpen) {
  ASSERT_EQ(xc_open_control_file(1), 1);
  ASSERT_EQ(xc_put_format({XK_JOB, "99-999", 0}), XC_OK);
  // Two dashes in a row would make an empty section, which a mask may not have. The refusal leaves
  // the good mask in place, and "12345" is later split after two digits into "12-345".
  EXPECT_EQ(xc_put_format({XK_JOB, "99--999", 0}), XC_BAD_VALUE);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  xk_reset_formats();
  Reopen();
  ASSERT_EQ(xc_open_control_file(0), 1);
  xc_cls_control_file();
  std::string job = "12345";
  ASSERT_EQ(xk_format_field(XK_JOB, XK_WHOLE, &job), XK_OK);
  EXPECT_EQ(job, "12-345");
  EXPECT_EQ(xk_num_sections(XK_GL_ACCOUNT), 1);  // the defaults a new company was given
}

TEST_F(ControlFile, RowsWrittenAroundThisLayerAreNotTrusted) {
  ASSERT_EQ(xc_open_control_file(0), 1);  // creates the control file
  xc_cls_control_file();
  db::Database& database = db::Company::database();
  // These statements go past the checks of the put calls, so the load has to check each row again.
  // The folder climbs out of the company, the mask has no character places, and the word is five
  // characters over the limit.
  database.prepare("UPDATE control_file_code SET folder = ?1 WHERE code = 'ARM'").bind(1, "../elsewhere").run();
  database.prepare("UPDATE control_format SET mask = ?1 WHERE code = 300").bind(1, "--").run();
  database.prepare("INSERT INTO control_description(term, singular, plural) VALUES (300, ?1, '')")
      .bind(1, std::string(XK_DESCRIPTION_LEN + 5, 'x')).run();
  ASSERT_EQ(xc_open_control_file(0), 1);
  xc_cls_control_file();
  std::string folder;
  // A bad folder makes the lookup fail rather than fall back to the company folder, whereas a bad
  // mask or word gives way to its default.
  EXPECT_FALSE(xc_file_control_folder("ARM", &folder));
  xk_format_def customer;
  ASSERT_TRUE(xk_get_format(XK_CUSTOMER, &customer));
  EXPECT_EQ(customer.mask, "XXXXXXXXXX");
  EXPECT_EQ(wklRepTermCode("<300>"), "customer");

  // A version one higher than the program's own makes the open fail with -1, and the interface
  // switches then answer 0.
  database.exec("UPDATE control_definition SET version = version + 1");
  EXPECT_EQ(xc_open_control_file(0), -1);
  EXPECT_EQ(zc_interface_active("AR", "GL"), 0);
}

TEST_F(ControlFile, OpensNestAndWriteJoinsAnOpenTransaction) {
  ASSERT_EQ(xc_open_control_file(0), 1);
  ASSERT_EQ(xc_open_control_file(1), 1);
  xc_interface_def jc = Pair("AR", "JC");
  ASSERT_EQ(xc_deactivate_interface(&jc), XC_OK);
  // Opens are counted, so this close ends only the inner one. The outer open was made with 0, yet
  // the change can still be written below, because the inner open had asked for writing.
  xc_cls_control_file();
  EXPECT_EQ(zc_interface_active("AR", "JC"), 0);  // still open: the change is still there
  {
    // The test's own transaction is already open when the write runs, so the write must work
    // inside it, and the change lasts through this commit.
    db::Scope transaction(db::Company::database());
    ASSERT_EQ(xc_wr_control_file(), 1);
    transaction.commit();
  }
  xc_cls_control_file();
  Reopen();
  EXPECT_EQ(zc_interface_active("AR", "JC"), 0);
}

}  // namespace
