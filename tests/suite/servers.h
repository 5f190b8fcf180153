// Tests of the sibling modules' servers: a company built from a fixture, the window model in a
// background run (messages are logged and kept), interface queries released at the end, and the
// stored records of a file code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/modules/com.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/suite/arcommon/records.h"

namespace servertest {

namespace fs = std::filesystem;
using artest::Row;

inline x_value_def V(const std::string& text) {
  x_value_def v;
  x_clear_value(v);
  x_set_alpha(v, text);
  return v;
}

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

class ServerTest : public ::testing::Test {
 protected:
  // Builds the company from `fixture` and opens the window model in a background run.
  void Build(const char* fixture) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(::testing::TempDir()) / ("srv_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(folder_);
    ASSERT_EQ(ar_build_company(folder_, fixture), "");
    ui::Reset();
    ui::SetBackground(true);
  }
  void TearDown() override {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->Release();
    ui::Reset();
    xio_close_all();
    db::Company::close();
    fs::remove_all(folder_);
  }

  // The interface iid of `from`, released at the end of the test.
  template <class I>
  I* Query(IUnknown* from, const IID& iid) {
    void* p = nullptr;
    EXPECT_EQ(from->QueryInterface(iid, &p), S_OK);
    if (p) held_.push_back(static_cast<I*>(p));
    return static_cast<I*>(p);
  }
  // Keeps an object to release at the end.
  template <class I>
  I* Hold(I* object) {
    if (object) held_.push_back(object);
    return object;
  }

  // The stored records of a file code.
  std::vector<Row> Stored(const char* code, short record_type, short variant = 1) {
    xio_open_def def;
    if (xio_open_prenamed_def(&def, code, variant, XIO_READ_ONLY) != 0 || xio_open_prenamed_file(&def, false) != 0)
      return {};
    auto out = artest::rows(def.file, record_type);
    xio_cls_file(def.file);
    return out;
  }
  static const Row* Find(const std::vector<Row>& all, const char* name, const std::string& value) {
    for (const Row& r : all)
      if (r.text(name) == value) return &r;
    return nullptr;
  }

  // Replays a script in an interactive run.
  void Play(std::string_view text) {
    ui::SetBackground(false);
    ui::Script script("test", text);
    ui::SetInput(&script);
    struct Detach {
      ~Detach() {
        ui::SetInput(nullptr);
        ui::SetBackground(true);
      }
    } detach;
    ui::Run();
  }

  fs::path folder_;
  std::vector<IUnknown*> held_;
};

}  // namespace servertest
