// The company of the benchmarks that run the module's tasks on their own: the application object
// (a run without windows when asked, which reports progress into its job's status file), a new
// company in a folder of the process, the AR common library loaded, and the AR files opened as
// the tasks' own openers open them.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/binding.h"
#include "platform/framework/application.h"
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/interfaces/wire.h"

namespace benchcompany {

namespace fs = std::filesystem;

class BenchApp : public qvMainApp {
 public:
  BenchApp() : qvMainApp("Accounts Receivable", "AR", qvVersion("9.8.45"), qvVersion("9.8.10")) {}
};

// A new company in a temporary folder of the name and the process, closed and removed at the end.
class Company {
 public:
  explicit Company(const std::string& name)
      : folder_(fs::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    fs::remove_all(folder_);
    db::Company::open(folder_, db::FolderMissing::Create);
    if (ar_load_ar_common_module("", "", "9.8.45") != 1) std::abort();
  }
  ~Company() {
    xio_close_all();
    ar_release_ar_common_module();
    db::Company::close();
    fs::remove_all(folder_);
  }
  Company(const Company&) = delete;
  Company& operator=(const Company&) = delete;

  const fs::path& folder() const { return folder_; }
  sqlite3* handle() { return db::Company::database().handle(); }

 private:
  fs::path folder_;
};

// Opens an AR file as its opener opens it (kind 0 master, 1 activity, 2 transactions).
inline short open(short (*opener)(arFileOpenRequest*, short, short), short kind, bool destination = false) {
  arFileOpenRequest request{};
  request.kind = kind;
  request.destination = destination ? 1 : 0;
  const short file = ar_opened_file(opener(&request, 0, 0), request);
  if (file <= 0) std::abort();
  return file;
}

// The receivables on their own: the interfaces to the sibling modules, whose files the company
// does not have, switched off.
inline void receivables_alone() {
  if (xc_open_control_file(1) != 1) std::abort();
  for (const char* to : {"GL", "JC", "CN", "CM", "TX"}) {
    xc_interface_def def{};
    std::memcpy(def.from, "AR", 2);
    std::memcpy(def.to, to, 2);
    if (xc_deactivate_interface(&def) != XC_OK) std::abort();
  }
  if (xc_wr_control_file() != 1) std::abort();
  xc_cls_control_file();
}

// Makes the application a run without windows of a job in the folder: progress goes to the job's
// status file, which LastProgress reads.
inline void run_without_windows(qvMainApp& app, const fs::path& folder) {
  qvCommandLine line;
  line.mode = qvRunMode::Background;
  line.company = folder;
  line.job = folder / "bench.job";
  app.SetCommandLine(line);
}

// The progress a run without windows reported last ("percent text"), "" when none.
inline std::string last_progress(const qvMainApp& app) {
  std::ifstream in(qvBackgroundStatusFile(app.CommandLine().job));
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace benchcompany
