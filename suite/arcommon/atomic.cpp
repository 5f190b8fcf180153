/*
 * Opens, keeps or takes back a unit of writes: the constructor chooses between a transaction and a
 * savepoint, own_ remembers the choice, and commit or the destructor ends it the same way.
 */
#include "suite/arcommon/atomic.h"

#include "platform/base/fatal.h"
#include "platform/db/company.h"
#include "suite/arcommon/internal.h"

namespace arc {

namespace {
constexpr const char* kSavepoint = "SAVEPOINT arcommon_update";
constexpr const char* kRelease = "RELEASE arcommon_update";
// ROLLBACK TO undoes the writes but leaves the savepoint in place, so RELEASE must follow it.
constexpr const char* kRollback = "ROLLBACK TO arcommon_update; RELEASE arcommon_update";
}  // namespace

AtomicScope::AtomicScope() {
  const short started = xio_start_transaction();
  if (started == XIO_OK) {
    own_ = true;
    return;
  }
  // XIO_RETRY leads to a savepoint only while the open company's database is in a transaction;
  // otherwise it is a failure.
  if (started != XIO_RETRY || !db::Company::is_open() || !db::Company::database().in_transaction())
    throw IoFailure{started};
  try {
    db::Company::database().exec(kSavepoint);
  } catch (const db::Error& e) {
    x_log("ARCOMMON", std::string("savepoint: ") + e.what());
    throw IoFailure{XIO_RETRY};
  }
}

AtomicScope::~AtomicScope() {
  if (!open_) return;
  if (own_) {
    xio_rollback_transaction();
    return;
  }
  try {
    db::Company::database().exec(kRollback);
  } catch (const db::Error& e) {
    x_log("ARCOMMON", std::string("rollback to savepoint: ") + e.what());
  }
}

void AtomicScope::commit() {
  if (own_) {
    check(xio_commit_transaction());
  } else {
    try {
      db::Company::database().exec(kRelease);
    } catch (const db::Error& e) {
      x_log("ARCOMMON", std::string("release savepoint: ") + e.what());
      throw IoFailure{XIO_ERROR};
    }
  }
  // Reached only when the commit or release succeeded; after a throw open_ stays true and the
  // destructor rolls back.
  open_ = false;
}

}  // namespace arc
