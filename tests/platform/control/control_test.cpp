#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"

namespace {

// A fresh company in a folder of its own, closed and removed afterwards.
class ControlFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("ar-control-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    db::Company::open(folder_);
  }
  void TearDown() override {
    // Closing the company drops a control file a failed test left open.
    db::Company::close();
    xk_reset_custom_descriptions();
    xk_reset_formats();
    std::filesystem::remove_all(folder_);
  }
  void Reopen() {
    db::Company::close();
    db::Company::open(folder_);
  }
  std::filesystem::path folder_;
};

xc_interface_def Pair(const char* from, const char* to) {
  xc_interface_def def{};
  std::strncpy(def.from, from, sizeof def.from - 1);
  std::strncpy(def.to, to, sizeof def.to - 1);
  return def;
}

TEST_F(ControlFile, NewCompanyGetsDefaults) {
  xc_control_def def{};
  ASSERT_EQ(xc_get_control_def(&def), XC_OK);
  EXPECT_EQ(def.accounting_method, XC_ACCRUAL);

  for (const char* code : {"ARM", "ARV", "ARA", "ART", "ARS", "GLM", "JCM", "arm"}) {
    std::string folder = "x";
    EXPECT_TRUE(xc_file_control_folder(code, &folder)) << code;
    EXPECT_EQ(folder, "") << code;
  }
  std::string folder;
  EXPECT_FALSE(xc_file_control_folder("ZZZ", &folder));
  EXPECT_FALSE(xc_file_control_folder("../", &folder));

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
  db::Company::open(folder_);
}

TEST_F(ControlFile, FileControlFoldersStayBelowTheCompany) {
  EXPECT_EQ(xc_put_file_control_def("ARA", "history", 0), XC_NOT_OPEN);
  ASSERT_EQ(xc_open_control_file(1), 1);
  EXPECT_EQ(xc_put_file_control_def("ARA", "data/./history/", 0), XC_OK);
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

}  // namespace
