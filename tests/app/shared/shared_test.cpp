// Shared constants and the small text and line helpers of the entry tasks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/constants.h"
#include "app/helpers.h"
#include "platform/base/paths.h"
#include "suite/interfaces/wire.h"

namespace {

// Pins down the edges of the entry tasks' shared constants and helpers: unlisted status codes,
// module codes in another case, texts longer than their buffers, linked lines and report file
// names. The tests are independent of each other and need no open company.
TEST(Constants, StatusTextsKnowTheListedCodesOnly) {
  EXPECT_EQ(ar_file_status_text(0), "The operation was successful");
  EXPECT_EQ(ar_file_status_text(7), "The record is currently locked by another process");
  EXPECT_EQ(ar_file_status_text(16), "The operator is not authorized to access the file");
  for (short status : {4, 5, 8, 9, 12, 13, 17, -1}) EXPECT_EQ(ar_file_status_text(status), "Unknown error") << status;
}

TEST(Constants, InterfaceIdsCompareModuleCodesIgnoringCase) {
  EXPECT_EQ((qvpoInterfaceID{"gl", 4}), ar_gl_account_builder_interface_id);
  EXPECT_FALSE((qvpoInterfaceID{"GL", 2}) == ar_gl_account_builder_interface_id);
  EXPECT_FALSE((qvpoInterfaceID{"QV", 4}) == ar_gl_account_builder_interface_id);
  EXPECT_FALSE((qvpoInterfaceID{"GLX", 4}) == ar_gl_account_builder_interface_id);
}

TEST(Helpers, CopiesAndFormatsStayWithinTheirBuffers) {
  char design[256];
  // Filling the buffer first makes a missing terminator show up as trailing letters.
  std::memset(design, 'z', sizeof design);
  ar_copy_text_256(design, "AR Enter Invoices Journal.RPT");
  EXPECT_STREQ(design, "AR Enter Invoices Journal.RPT");
  const std::string long_name(300, 'n');
  ar_copy_text_256(design, long_name.c_str());
  // Of 300 characters 255 are kept, leaving the last byte for the terminator.
  EXPECT_EQ(std::string(design), long_name.substr(0, 255));
  ar_copy_text_256(design, nullptr);
  EXPECT_STREQ(design, "");

  char buffer[82];
  EXPECT_EQ(ar_format_82(buffer, "%s%s", "10-", "4000"), 7);
  EXPECT_STREQ(buffer, "10-4000");
  EXPECT_EQ(ar_format_82(buffer, "%14.2f", 1234.5), 14);
  EXPECT_STREQ(buffer, "       1234.50");
  // The full text would be 104 characters. The result is the 81 that were stored, not the needed
  // length that snprintf would return.
  EXPECT_EQ(ar_format_82(buffer, "~%s...", std::string(100, 'x').c_str()), 81);
  EXPECT_EQ(std::strlen(buffer), 81u);
}

TEST(Helpers, AnyLineHasJobLooksAlongTheNextLinks) {
  // Zeroed nodes have an empty TJOB and no next line.
  arTransactionNode lines[3] = {};
  lines[0].next = &lines[1];
  lines[1].next = &lines[2];
  EXPECT_FALSE(ar_any_line_has_job(nullptr));
  EXPECT_FALSE(ar_any_line_has_job(&lines[0]));
  std::strcpy(lines[2].TJOB, "J-100");
  EXPECT_TRUE(ar_any_line_has_job(&lines[0]));
  // The search begins with the given line itself, not with the one after it.
  EXPECT_TRUE(ar_any_line_has_job(&lines[2]));
  lines[1].next = nullptr;  // the job is past the end of the list
  EXPECT_FALSE(ar_any_line_has_job(&lines[0]));
}


TEST(Helpers, AReportDesignIsAPlainFileNameInsideTheDesignFolder) {
  const std::filesystem::path folder = x_resource_path("designs");
  EXPECT_EQ(ar_report_design_path("AR Enter Invoices Journal.RPT"), folder / "AR Enter Invoices Journal.RPT");
  // Dots are fine inside a name; only the names "." and ".." are refused as such.
  EXPECT_EQ(ar_report_design_path("..journal..RPT"), folder / "..journal..RPT");
  // Both kinds of slash are refused on every platform, as are the control characters tab and 0x7F;
  // a refusal is an empty path.
  for (const char* refused : {"", ".", "..", "../AR Enter Invoices Journal.RPT", "/etc/passwd", "sub/x.RPT",
                              "..\\x.RPT", "x\tname.RPT", "x\x7F.RPT"}) {
    SCOPED_TRACE(refused);
    EXPECT_TRUE(ar_report_design_path(refused).empty());
  }
  // The longest accepted name has 255 characters.
  EXPECT_TRUE(ar_report_design_path(std::string(256, 'a')).empty());
  EXPECT_FALSE(ar_report_design_path(std::string(255, 'a')).empty());
}

}  // namespace

