// Tests of the sibling modules' servers: a company built from a fixture file, interface queries
// released at the end, and the stored records of a file code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io/io.h"
#include "platform/modules/com.h"
#include "platform/ui/window.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/company.h"
#include "tests/support/text.h"

namespace servertest {

using artest::Row;

inline x_value_def V(const std::string& text) {
  x_value_def v;
  x_clear_value(v);
  x_set_alpha(v, text);
  return v;
}

using testsupport::put_text;

class ServerTest : public testsupport::CompanyTest {
 protected:
  void TearDown() override {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->Release();
    CompanyTest::TearDown();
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

  // A window of command 7 with one code field, number 1.
  static short CodeWindow(const char* title) { return FieldWindow(7, title, 1, XW_ALPHA, 10); }

  std::vector<IUnknown*> held_;
};

}  // namespace servertest
