// A company of the test's own with the module's files made through the AR common library, an
// application object, and a log file the test reads. The window model runs in the foreground:
// the application's messages are answered by the test's scripts. The shell's tests run the
// module's application object (ModuleCompany<CARApp>); the services' tests the framework's own,
// named as the module (ModuleCompany<ModuleApp>).
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/binding.h"
#include "app/settings.h"
#include "platform/framework/application.h"
#include "platform/base/fatal.h"
#include "tests/support/company.h"

namespace apptest {

namespace fs = std::filesystem;

using testsupport::D;

// An entry view of the view file: its name and access-key position.
struct ViewDef {
  std::string name;
  short access_key_position = 0;
};

class ModuleApp : public qvMainApp {
 public:
  ModuleApp() : qvMainApp("Accounts Receivable", "AR", qvVersion("9.8.45"), qvVersion("9.8.10")) {}
};

template <class App>
class ModuleCompany : public testsupport::CompanyTest {
 protected:
  void SetUp() override {
    log_ = folder_.string() + ".log";
    fs::remove(log_);
    x_log_to_file(log_);
    ui::SetBackground(false);
    OpenCompany();
    FixToday();
  }

  void TearDown() override {
    if (started_) app_.ExitInstance();
    testsupport::CompanyTest::TearDown();
    unsetenv("AR_MODULE_DIR");
    x_log_to_file(folder_.string() + ".end.log");
    fs::remove(log_);
    fs::remove(folder_.string() + ".end.log");
  }

  // Opens a file of the module through the AR common library (loaded for the call).
  short open(short (*opener)(arFileOpenRequest*, short, short)) {
    ar_load_ar_common_module("", "", "");
    arFileOpenRequest request{};
    const short file = ar_opened_file(opener(&request, 0, 0), request);
    EXPECT_GT(file, 0);
    return file;
  }

  // Changes the settings header as stored.
  void change_settings(const std::function<void(arSettings&)>& change) {
    const short master = open(AR_OPEN_MASTER_FILE);
    {
      arSettings settings(master);
      ASSERT_EQ(settings.AttachColumns(true), XIO_OK);
      change(settings);
      ASSERT_EQ(settings.UpdateHeader(), XIO_OK);
    }
    xio_cls_file(master);
  }

  // A master file with these settings: STAXES and SFCS in header 2, RRTCRT in header 1.
  void make_master(short taxes, short finance_charges, short retainage_released) {
    const short master = open(AR_OPEN_MASTER_FILE);
    put_header(master, 2, {{"STAXES", taxes}, {"SFCS", finance_charges}});
    put_header(master, 1, {{"RRTCRT", retainage_released}});
    xio_cls_file(master);
    ar_release_ar_common_module();
  }

  void put_header(short file, short header, std::vector<std::pair<const char*, short>> values) {
    ASSERT_EQ(xio_rd_header(file, header, 1), XIO_OK);
    for (const auto& [name, number] : values) {
      x_value_def value;
      x_clear_value(value);
      value.number = number;
      ASSERT_EQ(xio_put_field(file, 0, xio_num(file, 1, header, name), &value), XIO_OK) << name;
    }
    ASSERT_EQ(xio_wr_header(file, header), XIO_OK);
  }

  // Writes entry views of a kind (1 payment, 2 invoice) into the view file, in this order.
  void add_views(short record_type, const std::vector<ViewDef>& views) {
    const short view_file = open(AR_OPEN_VIEW_FILE);
    const char* name_field = record_type == 1 ? "PVIEW" : "MVIEW";
    const char* key_field = record_type == 1 ? "PVHOTKP" : "MVHOTKP";
    for (const ViewDef& view : views) {
      ASSERT_EQ(xio_init_record(view_file, record_type), XIO_OK);
      x_value_def value;
      x_clear_value(value);
      x_set_alpha(value, view.name);
      ASSERT_EQ(xio_put_field(view_file, record_type, xio_num(view_file, 2, record_type, name_field), &value), XIO_OK);
      x_clear_value(value);
      value.number = view.access_key_position;
      ASSERT_EQ(xio_put_field(view_file, record_type, xio_num(view_file, 2, record_type, key_field), &value), XIO_OK);
      ASSERT_EQ(xio_wr_record(view_file, record_type), XIO_OK);
    }
    xio_cls_file(view_file);
    ar_release_ar_common_module();
  }

  void set_command_line(const char* mode = nullptr, const std::string& file = {}) {
    const std::string company = folder_.string();
    std::vector<const char*> args{"ar", "--company", company.c_str()};
    if (mode) {
      args.push_back(mode);
      args.push_back(file.c_str());
    }
    std::string error;
    const auto line = qvCommandLine::Parse(static_cast<int>(args.size()), args.data(), &error);
    ASSERT_TRUE(line) << error;
    app_.SetCommandLine(*line);
  }

  // Starts the application interactively with user input from a script.
  BOOL start_interactive(ui::Script& user) {
    set_command_line();
    ui::SetInput(&user);
    started_ = true;
    return app_.InitInstance();
  }

  // The lines of the log written so far.
  std::vector<std::string> log_lines() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The log lines that contain text, in order, with what comes before text cut off.
  std::vector<std::string> logged(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : log_lines()) {
      const size_t at = line.find(text);
      if (at != std::string::npos) found.push_back(line.substr(at));
    }
    return found;
  }

  static bool registered(unsigned short id) { return qvFindCommand(id) != nullptr; }

  std::string log_;
  App app_;
  bool started_ = false;
};

}  // namespace apptest
