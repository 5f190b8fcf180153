// A window's placement kept per user under its name and put back: the round trip, a maximized
// window, a place off the screen, a value missing from the kept ones, and names that would leave
// their key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/window_placement.h"

namespace {

namespace fs = std::filesystem;

class Window : public arPlacedWindow {
 public:
  tagWINDOWPLACEMENT GetWindowPlacement() const override { return placement; }
  void SetWindowPlacement(const tagWINDOWPLACEMENT& p) override {
    placement = p;
    ++placed;
  }
  void ShowNormal(bool centre) override { shown.push_back(centre ? "centred" : "normal"); }
  void ShowDeferred(unsigned show_command) override { shown.push_back("later " + std::to_string(show_command)); }
  RECT Screen() const override { return {0, 0, 1024, 768}; }

  tagWINDOWPLACEMENT placement;
  int placed = 0;
  std::vector<std::string> shown;
};

tagWINDOWPLACEMENT Placement(unsigned show, RECT normal) {
  tagWINDOWPLACEMENT p;
  p.length = 44;
  p.flags = 2;
  p.showCmd = show;
  p.ptMinPosition = {-1, -1};
  p.ptMaxPosition = {-8, -8};
  p.rcNormalPosition = normal;
  return p;
}

bool Same(const tagWINDOWPLACEMENT& a, const tagWINDOWPLACEMENT& b) {
  return a.flags == b.flags && a.showCmd == b.showCmd && a.ptMinPosition.x == b.ptMinPosition.x &&
         a.ptMinPosition.y == b.ptMinPosition.y && a.ptMaxPosition.x == b.ptMaxPosition.x &&
         a.ptMaxPosition.y == b.ptMaxPosition.y && a.rcNormalPosition.left == b.rcNormalPosition.left &&
         a.rcNormalPosition.top == b.rcNormalPosition.top && a.rcNormalPosition.right == b.rcNormalPosition.right &&
         a.rcNormalPosition.bottom == b.rcNormalPosition.bottom;
}

class Placements : public ::testing::Test {
 protected:
  // The configuration folder of the test's own that the test program gives it.
  void SetUp() override { config_ = std::getenv("XDG_CONFIG_HOME"); }
  // Keeps the window's placement under a name, as a dialog does when it closes.
  static void Keep(const tagWINDOWPLACEMENT& placement, const std::string& name) {
    Window window;
    window.placement = placement;
    CWindowPlacement kept(window, name, false);
    window.placement = placement;  // where the user left it
  }
  fs::path config_;
};

TEST_F(Placements, APlacementComesBackAsItWasKept) {
  const tagWINDOWPLACEMENT left = Placement(SW_SHOWNORMAL, {10, 20, 400, 300});
  {
    Window window;
    CWindowPlacement first(window, "AR:Select Company", true);
    EXPECT_FALSE(first.Restored()) << "nothing kept yet";
    EXPECT_EQ(window.shown, std::vector<std::string>{"centred"});
    window.placement = left;
  }
  EXPECT_TRUE(fs::exists(config_ / "Quillmoor" / "WindowPlacement" / "AR:Select Company"));

  Window window;
  CWindowPlacement again(window, "AR:Select Company", true);
  EXPECT_TRUE(again.Restored());
  EXPECT_TRUE(Same(window.placement, left));
  EXPECT_EQ(window.shown, std::vector<std::string>{"normal"});
}

TEST_F(Placements, AMaximizedWindowIsPlacedHiddenAndShownMaximizedAndAPlaceOffTheScreenIsNotApplied) {
  Keep(Placement(SW_SHOWMAXIMIZED, {10, 20, 400, 300}), "big");
  Window big;
  CWindowPlacement maximized(big, "big", true);
  EXPECT_EQ(big.placement.showCmd, SW_HIDE);
  EXPECT_EQ(big.placement.rcNormalPosition.right, 400) << "the normal rectangle stays as kept";
  EXPECT_EQ(big.shown, std::vector<std::string>{"later 3"});

  Keep(Placement(SW_SHOWNORMAL, {2000, 2000, 2400, 2300}), "away");
  Window away;
  CWindowPlacement off(away, "away", true);
  EXPECT_TRUE(off.Restored());
  EXPECT_EQ(away.placed, 0);
  EXPECT_TRUE(away.shown.empty());
}

TEST_F(Placements, AValueMissingFromTheKeptOnesLeavesItsMemberAsItWas) {
  Keep(Placement(SW_SHOWNORMAL, {10, 20, 400, 300}), "partly");
  Window reader;
  {
    CWindowPlacement placement(reader, "partly", false);
    const fs::path file = placement.File();
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.starts_with("wp.rcNormalPosition.bottom") && !line.starts_with("wp.flags")) lines.push_back(line);
    in.close();
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    out << "wp.showCmd=x\n";  // not a number either: later lines win, and this one is skipped
    out.close();
    placement.flags = 77;
    placement.rcNormalPosition.bottom = 555;
    ASSERT_TRUE(placement.Restore());
    EXPECT_EQ(placement.flags, 77u);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 555);
    EXPECT_EQ(placement.rcNormalPosition.right, 400);
    reader.placement = placement;
  }
}

TEST_F(Placements, ANameCannotLeaveItsKeyNorMakeItTooLong) {
  Window window;
  CWindowPlacement escaping(window, "..\\../..//etc\\passwd", false);
  EXPECT_EQ(escaping.Key(), "SOFTWARE\\Quillmoor\\WindowPlacement\\......etcpasswd");
  EXPECT_EQ(escaping.File().parent_path(), config_ / "Quillmoor" / "WindowPlacement");
  CWindowPlacement dots(window, "..", false);
  EXPECT_EQ(dots.File(), config_ / "Quillmoor" / "WindowPlacement" / "_..");
  CWindowPlacement long_name(window, std::string(400, 'n'), false);
  EXPECT_EQ(long_name.Key().size(), AR_WINDOW_PLACEMENT_KEY_LEN);
}

}  // namespace
