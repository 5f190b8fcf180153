// Atomic units of work of the library.
#pragma once

namespace arc {

// Makes the writes of one export atomic: a data-file transaction of its own, or, when the caller
// already runs one (or a write group), a savepoint inside it, so that a failure takes back
// exactly this export's writes and leaves the caller's. Rolls back unless committed.
class AtomicScope {
 public:
  AtomicScope();  // throws IoFailure when no transaction can start
  AtomicScope(const AtomicScope&) = delete;
  AtomicScope& operator=(const AtomicScope&) = delete;
  ~AtomicScope();
  void commit();

 private:
  bool own_ = false;
  bool open_ = true;
};

}  // namespace arc
