// Inner working of the contracts module, shared by its source files. Not for callers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/io/io.h"
#include "platform/modules/server.h"
#include "suite/support/support.h"
#include "suite/interfaces/contracts.h"

namespace cn {

// Record types of the contracts file ("CNC") and of the transactions file ("CNT").
enum : short { kContract = 1, kItem = 2, kEntry = 1 };

// Messages of the module's string table ("CN").
enum : int {
  kMsgFileInUse = 1,  // another task holds a file for itself
};

// A data file of the module ("CNC", "CNT") opened for update for one call and closed with it;
// status() 0, or the engine's status (3 when the company has no such file).
class OpenFile {
 public:
  explicit OpenFile(const std::string& code);
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();
  short status() const { return status_; }
  short file() const { return file_; }

 private:
  short file_ = 0;
  short status_;
};

// A file code's status: "Active" when contracts are installed and the company has the code's
// file, else "Inactive".
bool code_active(const std::string& code);

// The module's register of file uses: which task uses which file code, for update or to read,
// and whether for itself alone.
class FileUses {
 public:
  HRESULT add(short task, const std::string& code, bool update, bool exclusive, const std::string& text);
  HRESULT remove(short task, const std::string& code, bool update);
  bool in_use(short task, const std::string& code) const;

 private:
  struct Use {
    short task;
    bool update;
    bool exclusive;
  };
  std::map<std::string, std::vector<Use>> uses_;
};
FileUses& file_uses();

// A contract, or an item of a contract, read into the record's buffer: the engine's status
// (a code longer than the file takes throws XIO_BAD_VALUE).
short read_contract(sib::Record& contract, const std::string& code, short lock = 0);
short read_item(sib::Record& item, const std::string& contract, const std::string& code, short lock = 0);

// A table of the contracts file (one reference): contracts, with their items as its table 2,
// or items.
IUnknown* new_table(short record_type);
// A posting batch (one reference).
IcnBatch* new_batch();

}  // namespace cn
