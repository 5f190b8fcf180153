// Opening a file that an older version of the program made.
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/base/paths.h"
#include "platform/ui/message_box.h"
#include "tests/suite/arcommon/fixture.h"

namespace artest {
namespace {

constexpr int kUpgradeQuestion = 10090;

// The company's standard file was made by the version before: this program's dictionary of it
// is version 2 and has one field more.
class OlderFile : public ArCompany {
 protected:
  void SetUp() override {
    ArCompany::SetUp();
    write(standard_, 1, {{"COCONT", "JSMITH"}, {"CONAME", "Jane Smith"}, {"COCUST", "C100"}});
    ASSERT_EQ(xio_cls_file(standard_), 0);
    standard_ = 0;
    const fs::path newer = folder_ / "dictionaries";
    fs::copy(x_resource_path("dictionaries"), newer);
    nlohmann::json standard = nlohmann::json::parse(std::ifstream(newer / "ar_standard.json"));
    standard["version"] = 2;
    standard["records"][0]["fields"].push_back(
        {{"name", "COWEB"}, {"type", "alpha"}, {"length", 60}, {"description", "Web site"}});
    std::ofstream(newer / "ar_standard.json") << standard.dump(2);
    xio_set_dictionary_dir(newer);
  }
  void TearDown() override {
    xio_set_dictionary_dir(x_resource_path("dictionaries"));
    ArCompany::TearDown();
  }

  short open_standard(arFileOpenRequest& request) { return AR_OPEN_STANDARD_FILE(&request, 0, 0); }
};

TEST_F(OlderFile, IsUpgradedOnlyWhenTheUserAgrees) {
  // Nobody agrees in a background run.
  arFileOpenRequest request{};
  EXPECT_EQ(open_standard(request), XIO_CANCELLED);

  ui::SetBackground(false);
  EXPECT_EQ(as_user("expect message 10090 type 108\nanswer No\n", [&] { return open_standard(request); }),
            XIO_CANCELLED);
  EXPECT_EQ(request.file, 0);
  EXPECT_EQ(ui::LastMessage()->answer, IDNO);

  // The file was left as it was: the question comes again.
  EXPECT_EQ(as_user("expect message 10090\nanswer Yes\n", [&] { return open_standard(request); }), 0);
  ASSERT_GT(request.file, 0);
  EXPECT_EQ(xio_data_version(request.file), 2);
  x_value_def name;
  AR_GET_CONTACT_NAME(request.file, "JSMITH", &name);
  EXPECT_STREQ(name.alpha, "Jane Smith");
}

}  // namespace
}  // namespace artest
