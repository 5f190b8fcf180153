#include "platform/db/faults.h"

namespace db {

namespace {
int writes_left = 0;  // the armed write fails when this reaches 0; 0 when none is armed
std::string named;    // the armed write is the next whose SQL holds this; empty when none
bool commit_armed = false;
bool fired = false;
}  // namespace

namespace testing {

void fail_nth_write(int n) {
  clear_fault();
  writes_left = n > 0 ? n : 0;
}

void fail_next_write_naming(std::string_view text) {
  clear_fault();
  named = text;
}

void fail_next_commit() {
  clear_fault();
  commit_armed = true;
}

void clear_fault() {
  writes_left = 0;
  named.clear();
  commit_armed = false;
  fired = false;
}

bool fault_fired() { return fired; }

}  // namespace testing

namespace detail {

bool write_fails(sqlite3_stmt* statement) {
  // Only the first step of a statement that changes the database is a write.
  if ((writes_left == 0 && named.empty()) || sqlite3_stmt_busy(statement) || sqlite3_stmt_readonly(statement))
    return false;
  if (!named.empty()) {
    const char* sql = sqlite3_sql(statement);
    if (!sql || std::string_view(sql).find(named) == std::string_view::npos) return false;
    named.clear();
  } else if (--writes_left > 0) {
    return false;
  }
  fired = true;
  return true;
}

int commit_hook(void*) {
  if (!commit_armed) return 0;
  commit_armed = false;
  fired = true;
  return 1;
}

}  // namespace detail

}  // namespace db
