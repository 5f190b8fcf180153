// A user's preferences in the configuration folder that the test program gives each test: kept
// from one read to the next, never in the home folder, and not seen by the next test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/control/preferences.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "Accounts Receivable";

// Whichever of the two runs first writes its value; the other must still find none.
void WriteAfterFindingNone(const char* name, short value) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  if (const char* home = std::getenv("HOME")) {
    EXPECT_NE(fs::weakly_canonical(config), fs::weakly_canonical(fs::path(home) / ".config"));
  }
  short read = 0;
  for (const char* kept : {"First", "Second"}) {
    EXPECT_EQ(xpref_get_value(XPREF_USER, kSection, kept, 7, &read), 1) << kept << " kept by another test";
    EXPECT_EQ(read, 7);
  }
  ASSERT_EQ(xpref_put_value(XPREF_USER, kSection, name, value), 0);
  EXPECT_TRUE(fs::exists(fs::path(config) / "ar" / "preferences"));
  ASSERT_EQ(xpref_get_value(XPREF_USER, kSection, name, 7, &read), 0);
  EXPECT_EQ(read, value);
}

TEST(UserPreferences, AreKeptInTheTestsOwnFolderAndUnseenByTheNextTest) { WriteAfterFindingNone("First", 3); }
TEST(UserPreferences, StartEmptyInEveryTest) { WriteAfterFindingNone("Second", 2); }

}  // namespace
