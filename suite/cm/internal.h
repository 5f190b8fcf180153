// Inner working of cash management, shared by its source files. Not for callers.
#pragma once

#include <string>

#include "platform/io/qvio.h"
#include "platform/modules/server.h"
#include "suite/interfaces/cashmgmt.h"
#include "suite/interfaces/exports.h"

extern "C" {
CM_EXPORTS(SUITE_DECLARE_EXPORT)
}

namespace cm {

// Messages of the module's string table ("CM").
enum : int {
  kMsgBankNotFound = 1,
  kMsgBankInactive = 2,
  kMsgDepositIncomplete = 3,
  kMsgSourceRefused = 4,
  kMsgCleared = 5,
  kMsgReconciled = 6,
  kMsgNoLongerChanged = 7,
  kMsgOutstanding = 8,
};

enum : short { kBankActive = 1, kBankInactive = 2 };

// Every object of the module counts as alive until released, so that the module is not
// unloaded under it.
struct Alive {
  Alive() { ++qv_server_live_objects; }
  Alive(const Alive&) = delete;
  Alive& operator=(const Alive&) = delete;
  ~Alive() { --qv_server_live_objects; }
};

// The module's file "CMM", open while the object that opened it lives; 0 when the company has
// none (cash management is not set up).
class MasterFile {
 public:
  MasterFile();
  MasterFile(const MasterFile&) = delete;
  MasterFile& operator=(const MasterFile&) = delete;
  ~MasterFile();
  short file() const { return file_; }
  // The engine's status of the open.
  short status() const { return status_; }

 private:
  short file_ = 0;
  short status_ = 0;
};

// A bank account (record type 1, key KBANK).
struct BankCursor : qvioCursor {
  explicit BankCursor(short file) : qvioCursor(qvioDataFileReference(file), 1, 0) { Initialize(); }
  void Initialize() override;
  qvAlpha bank, description, cash_account;
  qvChoice status;
};

// A deposit of the register (record type 2, key DRBANK, DRDATE, DRID).
struct DepositCursor : qvioCursor {
  explicit DepositCursor(short file) : qvioCursor(qvioDataFileReference(file), 2, 0) { Initialize(); }
  void Initialize() override;
  qvAlpha bank, id, source, batch;
  qvDate date, status_date;
  qvCurrency amount;
  qvChoice status;
};

std::string trimmed(const std::string& text);

IcmApplication* new_application();
IcmBankAccount* new_bank_account();
IcmDeposit* new_deposit();

}  // namespace cm
