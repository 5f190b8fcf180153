/*
 * Checks the module loader: comparing versions, loading a library by module code, looking up its
 * exports and releasing it. The fixture's tests load test doubles and read the loader's log from a
 * private file, while the last test loads the suite's own modules. Loads are counted for the whole
 * process, so every successful load is paired with a release, and a missed one would leave the
 * module bound for later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/fatal.h"
#include "platform/modules/modules.h"
#include "tests/support/read_file.h"

namespace {

// Loads modules from the test doubles' folder and logs into a file of its own.
class ModuleLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("AR_MODULE_DIR", TEST_MODULE_DIR, 1);
    log_ = std::filesystem::temp_directory_path() /
           ("modules_test_" + std::to_string(getpid()) + ".log");
    // The process id keeps parallel runs apart, but ids are reused, so an old file goes first; its
    // lines could otherwise satisfy a search of the log.
    std::filesystem::remove(log_);
    x_log_to_file(log_.string());
  }
  void TearDown() override {
    unsetenv("AR_MODULE_DIR");
    std::filesystem::remove(log_);
  }
  std::string log() const { return testsupport::ReadFile(log_); }

  std::filesystem::path log_;
};

TEST(ModuleVersions, CompareAsDottedNumbers) {
  struct Case { const char* a; const char* b; std::optional<int> order; };
  // Missing parts count as zero, so 9.2.18 equals 9.2.18.0. Parts compare as numbers, not text:
  // 10.0 is above 9.99.9 and 9.8.10 above 9.8.9. An empty or non-numeric part gives no order at
  // all.
  const Case cases[] = {
      {"9.2.18.0", "9.2.18", 0},   {"9.2.18.0", "9.5.0.0", -1}, {"10.0", "9.99.9", 1},
      {"9.8.45", "9.8.45.0", 0},   {"9.8.10", "9.8.9", 1},      {"9.x", "9.0", std::nullopt},
      {"", "9.0", std::nullopt},   {"9..1", "9.0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(zd_compare_versions(c.a, c.b), c.order) << c.a << " " << c.b;
  EXPECT_EQ(qv3zz_initialize("9.5.0.0"), 1);
  EXPECT_EQ(qv3zz_initialize("99.0.0.0"), 0);
}

TEST_F(ModuleLoading, LoadBindAndRelease) {
  void* handle = nullptr;
  ASSERT_EQ(zd_load_dll("TM", "9.2.18.0", "AR", "TM", &handle), ZD_LOADED);
  ASSERT_NE(handle, nullptr);

  // The code is matched without regard to case. The cast is unchecked, so its signature must be
  // that of the exported function.
  auto* add = reinterpret_cast<int (*)(int, int)>(zd_function_address("tm", "TM_ADD"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // A loaded module is found by its library's name as well as by its code, and both give the same
  // handle.
  EXPECT_EQ(xdll_dll_loaded("testmod"), handle);
  EXPECT_EQ(xdll_dll_loaded("TM"), handle);
  EXPECT_EQ(xdll_get_function(handle, "TM_ADD"), reinterpret_cast<void*>(add));

  // A missing export, or a handle the loader did not give, binds nothing.
  EXPECT_EQ(zd_function_address("TM", "TM_MISSING"), nullptr);
  EXPECT_EQ(xdll_get_function(handle, "TM_MISSING"), nullptr);
  // A real address that is not null, so the refusal must come from the loader knowing its own
  // handles.
  int not_a_handle = 0;
  EXPECT_EQ(xdll_get_function(&not_a_handle, "TM_ADD"), nullptr);

  EXPECT_EQ(zd_release_dll("TM", 0x800, &handle), 1);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(zd_function_address("TM", "TM_ADD"), nullptr);
  EXPECT_EQ(xdll_dll_loaded("TESTMOD"), nullptr);
  // With the count already at zero a further release answers 0 and changes nothing.
  EXPECT_EQ(zd_release_dll("TM", 0x800, &handle), 0);
  EXPECT_NE(log().find("Module TM version 9.2.18.0 loaded (for AR to TM)"), std::string::npos);
}

TEST_F(ModuleLoading, LoadsAreCountedAndARebindLoadsTheLibraryAfresh) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(zd_load_dll("TM", "", "AR", "TM", &first), ZD_LOADED);
  ASSERT_EQ(zd_load_dll("TM", "", "AR", "TM", &second), ZD_LOADED);
  // The second load adds to the count and hands out the same handle, so two releases are needed.
  EXPECT_EQ(first, second);
  auto* next_call = reinterpret_cast<int (*)()>(zd_function_address("TM", "TM_NEXT_CALL"));
  ASSERT_NE(next_call, nullptr);
  // The library keeps this counter in its own state, which makes a later reload visible.
  EXPECT_EQ(next_call(), 1);
  EXPECT_EQ(next_call(), 2);

  zd_release_dll("TM", 0, &first);
  EXPECT_NE(zd_function_address("TM", "TM_NEXT_CALL"), nullptr) << "one load is still held";
  zd_release_dll("TM", 0, &second);
  EXPECT_EQ(zd_function_address("TM", "TM_NEXT_CALL"), nullptr);

  ASSERT_EQ(zd_load_dll("TM", "", "AR", "TM", &first), ZD_LOADED);
  // The old pointer led into the unloaded library and must not be called, so the function is
  // looked up again.
  next_call = reinterpret_cast<int (*)()>(zd_function_address("TM", "TM_NEXT_CALL"));
  ASSERT_NE(next_call, nullptr);
  EXPECT_EQ(next_call(), 1) << "the library was unloaded and its state starts again";
  zd_release_dll("TM", 0, &first);
}

TEST_F(ModuleLoading, AbsentOlderOrForeignLibrariesAreRefusedWithALogLine) {
  struct Case { const char* code; const char* minimum; short answer; const char* logged; };
  // Each text is only a piece of the expected line. NX is present but refused because its library
  // does not declare that code, and ../TM is rejected as a code before it can serve as a path.
  const Case cases[] = {
      {"ZZ", "9.2.18.0", ZD_ABSENT, "Module ZZ is not installed"},
      {"TM", "9.9.0.0", ZD_TOO_OLD, "Module TM version 9.2.18.0 is older than the required 9.9.0.0"},
      {"NX", "", ZD_NOT_A_MODULE, "does not declare module NX"},
      {"", "", ZD_ABSENT, "\"\" is not a module code"},
      {"../TM", "", ZD_ABSENT, "\"../TM\" is not a module code"},
  };
  for (const auto& c : cases) {
    // Starts non-null to prove that every refusal clears the caller's handle.
    void* handle = &handle;
    EXPECT_EQ(zd_load_dll(c.code, c.minimum, "AR", c.code, &handle), c.answer) << c.code;
    EXPECT_EQ(handle, nullptr) << c.code;
    EXPECT_EQ(xdll_dll_loaded(c.code), nullptr) << c.code;
    EXPECT_NE(log().find(c.logged), std::string::npos) << c.code << "\n" << log();
  }
  EXPECT_EQ(zd_function_address("NX", "NX_VALUE"), nullptr);
}

TEST_F(ModuleLoading, AHigherMinimumDoesNotDisturbALoadedModule) {
  void* handle = nullptr;
  ASSERT_EQ(zd_load_dll("TM", "9.2.18.0", "AR", "TM", &handle), ZD_LOADED);
  void* refused = nullptr;
  EXPECT_EQ(zd_load_dll("TM", "9.9.0.0", "AR", "TM", &refused), ZD_TOO_OLD);
  EXPECT_EQ(refused, nullptr);
  EXPECT_NE(zd_function_address("TM", "TM_ADD"), nullptr);
  // One release is enough to unbind the module, so the refused load added nothing to the count.
  EXPECT_EQ(zd_release_dll("TM", 0, &handle), 1);
  EXPECT_EQ(zd_function_address("TM", "TM_ADD"), nullptr);
}

TEST(SuiteModules, EverySiblingModuleLoadsFromTheProgramFolderWithTheSuiteVersion) {
  unsetenv("AR_MODULE_DIR");
  const char* codes[] = {"GL", "JC", "TX", "CM", "CN", "BL", "SM", "SUITEMGR"};
  for (const char* code : codes) {
    void* handle = nullptr;
    EXPECT_EQ(zd_load_dll(code, "9.2.18.0", "AR", code, &handle), ZD_LOADED) << code;
    // One step above the suite's version is refused. This also clears the handle, which is why the
    // releases below go by code and pass no handle.
    EXPECT_EQ(zd_load_dll(code, "9.2.18.1", "AR", code, &handle), ZD_TOO_OLD) << code;
  }
  EXPECT_EQ(xdll_dll_loaded("GLCOMMON"), xdll_dll_loaded("GL"));
  // Needed beside the comparison above, since two null answers would be equal too.
  EXPECT_NE(xdll_dll_loaded("GLCOMMON"), nullptr);
  for (const char* code : codes) EXPECT_EQ(zd_release_dll(code, 0, nullptr), 1) << code;
}

}  // namespace
