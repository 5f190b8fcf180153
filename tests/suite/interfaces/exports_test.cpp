// Every export a contract lists is exported under its name by the library of its module: the
// program binds them by name, and a name the library does not export would leave its binding
// answering "missing" for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/modules/modules.h"
#include "suite/interfaces/ar_exports.h"
#include "suite/interfaces/cashmgmt.h"
#include "suite/interfaces/gl_exports.h"
#include "suite/interfaces/jc_exports.h"
#include "suite/interfaces/tx_exports.h"

namespace {

#define NAME_OF(name) #name,

TEST(Exports, EveryListedExportIsExportedByItsModule) {
  const struct {
    const char* code;
    std::vector<const char*> names;
  } modules[] = {
      {"AR", {AR_COMMON_EXPORTS(NAME_OF)}},
      {"CM", {CM_EXPORTS(NAME_OF)}},
      {"GL", {GL_EXPORTS(NAME_OF)}},
      {"JC", {JC_EXPORTS(NAME_OF)}},
      {"TX", {TX_EXPORTS(NAME_OF)}},
  };
  for (const auto& module : modules) {
    void* handle = nullptr;
    ASSERT_EQ(zd_load_dll(module.code, "", "AR", module.code, &handle), ZD_LOADED) << module.code;
    for (const char* name : module.names) EXPECT_NE(zd_function_address(module.code, name), nullptr) << name;
    zd_release_dll(module.code, 0, &handle);
  }
}

}  // namespace
