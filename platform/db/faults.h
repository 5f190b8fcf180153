// Faults for tests: a write or a commit of a database that fails as on a full disk, through the
// same error path (db::Error with SQLITE_FULL, a data-file status of "Insufficient Disk Space"),
// so that a test can show that an operation meeting the failure at any point leaves nothing half
// written. One fault is armed at a time; it fires once and is then gone.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace db::testing {

// The n-th statement from now that writes (1: the next one) fails.
void fail_nth_write(int n);
// The next statement that writes and whose SQL holds the text (a table's or a column's name)
// fails: a fault in one kind of record among many writes.
void fail_next_write_naming(std::string_view text);
// The next commit of a transaction fails, and the database undoes the transaction, as after a
// failed write of its journal.
void fail_next_commit();
// Disarms a fault that has not fired.
void clear_fault();
// Whether the fault armed last has fired.
bool fault_fired();

}  // namespace db::testing

namespace db::detail {

// Called by the statements and connections of platform/db only.
// Whether this step of a statement is the write that is to fail; counts the write.
bool write_fails(sqlite3_stmt* statement);
// The commit hook of every connection: non-zero turns the commit into a rollback.
int commit_hook(void*);
// The result code a caller sees: the commit hook's refusal reads as a full disk.
inline int reported(int rc) { return rc == SQLITE_CONSTRAINT_COMMITHOOK ? SQLITE_FULL : rc; }

}  // namespace db::detail
