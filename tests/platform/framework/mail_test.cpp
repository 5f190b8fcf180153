// The mail service: the address reaches xdg-email as one argument of its own, never through a
// shell, and addresses that could be read otherwise are refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/framework/mail.h"

namespace {

using ::testing::ElementsAre;

class MailTest : public ::testing::Test {
 protected:
  void TearDown() override { wklMail::SetSender({}); }
};

TEST_F(MailTest, AddressesThatCouldBeReadAsMoreThanAnAddressAreRefused) {
  std::vector<std::vector<std::string>> calls;
  wklMail::SetSender([&](const std::vector<std::string>& argv) {
    calls.push_back(argv);
    return true;
  });
  EXPECT_TRUE(wklMail::isEnabled());
  const struct {
    const char* address;
    bool sent;
  } cases[] = {
      {"dana.smith@harbour.example", true},
      {"Dana Smith <dana@harbour.example>", true},
      {"", false},
      {"--utf8", false},                         // an option of the mail program
      {"-x@harbour.example", false},
      {"dana@harbour.example\n--attach", false},  // a second line
      {"dana@harbour.example\t", false},
      {"dana@harbour.example?attach=/etc/passwd", false},  // a query adds headers or files
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    calls.clear();
    wklMail mail(c.address, "", "", 9);
    EXPECT_EQ(mail.Sent(), c.sent);
    EXPECT_EQ(mail.Error().empty(), c.sent);
    if (c.sent) {
      EXPECT_THAT(calls, ElementsAre(ElementsAre("xdg-email", c.address)));
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

// A stand-in xdg-email on the PATH writes its arguments, one a line, into a FIFO the test reads:
// the process really starts, and reading waits for it without a sleep.
TEST_F(MailTest, TheMailProgramGetsTheAddressAsOneArgumentWithoutAShell) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("mail_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path fifo = dir / "args";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    std::ofstream script(dir / "xdg-email");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << fifo.string() << "'\n";
  }
  std::filesystem::permissions(dir / "xdg-email", std::filesystem::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
  EXPECT_TRUE(wklMail::isEnabled());
  const std::string address = "a b;touch " + (dir / "pwned").string() + "@x.example";
  wklMail mail(address, "Statement", "", 9);
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(mail.Sent()) << mail.Error();
  std::ifstream in(fifo);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  EXPECT_THAT(args, ElementsAre("--subject", "Statement", address));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  std::filesystem::remove_all(dir);
}

}  // namespace
