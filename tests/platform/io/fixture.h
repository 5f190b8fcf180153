// A fresh company with the test ledger (dictionaries/test_ledger.json) open, and helpers that
// put and get fields by name.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/company.h"
#include "platform/io/io.h"
#include "tests/support/temp_company.h"

namespace iotest {

namespace fs = std::filesystem;
using testsupport::D;

constexpr short kCustomer = 1;
constexpr short kActivity = 2;

class Ledger : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    OpenCompany();
    xio_set_dictionary_dir(TEST_DICTIONARY_DIR);
    file_ = open("LEDGER.TST");
    ASSERT_GT(file_, 0);
  }
  void TearDown() override {
    xio_close_all();
    TempCompany::TearDown();
  }

  // Opens (creating) a file of the company from a dictionary; answers its number, or minus the
  // status.
  short open(const std::string& name, short mode = XIO_UPDATE, const char* kind = "test_ledger", short create = 1) {
    xio_open_def def;
    short status = xio_init_open_def(&def, (folder_ / name).string(), mode, create, kind);
    if (status == 0) status = xio_open_file(&def);
    return status ? static_cast<short>(-status) : def.file;
  }

  short num(const char* name, short file = 0) { return xio_num(file ? file : file_, 0, 0, name); }

  short put(short type, const char* name, std::string_view text, short file = 0) {
    x_value_def v;
    x_clear_value(v);
    x_set_alpha(v, text);
    return xio_put_field(file ? file : file_, type, num(name, file), &v);
  }
  short put(short type, const char* name, double number, short file = 0) {
    x_value_def v;
    x_clear_value(v);
    v.number = number;
    return xio_put_field(file ? file : file_, type, num(name, file), &v);
  }
  short put(short type, const char* name, x_date_type date, short file = 0) {
    x_value_def v;
    x_clear_value(v);
    v.date = date;
    return xio_put_field(file ? file : file_, type, num(name, file), &v);
  }
  x_value_def get(short type, const char* name, short file = 0) {
    x_value_def v;
    x_clear_value(v);
    EXPECT_EQ(xio_get_field(file ? file : file_, type, num(name, file), &v), 0) << name;
    return v;
  }
  std::string text(short type, const char* name, short file = 0) { return get(type, name, file).alpha; }
  double number(short type, const char* name, short file = 0) { return get(type, name, file).number; }

  short customer(const char* id, const char* name, double balance = 0, short file = 0) {
    xio_init_record(file ? file : file_, kCustomer);
    put(kCustomer, "CUST", id, file);
    put(kCustomer, "CNAME", name, file);
    put(kCustomer, "CBAL", balance, file);
    return xio_wr_record(file ? file : file_, kCustomer);
  }
  short activity(const char* cust, x_date_type date, short seq, double amount) {
    xio_init_record(file_, kActivity);
    put(kActivity, "ACUST", cust);
    put(kActivity, "ADATE", date);
    put(kActivity, "ASEQ", seq);
    put(kActivity, "AAMT", amount);
    return xio_wr_record(file_, kActivity);
  }

  // Runs body in a child process with a connection of its own to the company and the ledger
  // open there; answers the statuses body answers (or {-1} when the child failed).
  std::vector<short> in_child(const std::function<std::vector<short>(short file)>& body) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {-1};
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipe_fds[0]);
      std::vector<short> result{-1};
      try {
        db::Company::open(folder_);  // drops the connection inherited from the parent
        const short file = open("LEDGER.TST");
        result = file > 0 ? body(file) : std::vector<short>{static_cast<short>(-100 + file)};
      } catch (...) {
      }
      const ssize_t written = write(pipe_fds[1], result.data(), result.size() * sizeof(short));
      _exit(written < 0 ? 1 : 0);  // no destructors, no exit handlers: the parent owns them
    }
    close(pipe_fds[1]);
    std::vector<short> result;
    short s;
    while (read(pipe_fds[0], &s, sizeof s) == sizeof s) result.push_back(s);
    close(pipe_fds[0]);
    int exit_status = 0;
    waitpid(pid, &exit_status, 0);
    return result;
  }

  short file_ = 0;
};

}  // namespace iotest
