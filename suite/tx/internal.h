// Inner working of the tax module, shared by its source files. Not for callers.
#pragma once

#include <string>
#include <string_view>

#include "suite/support/support.h"
#include "suite/tx/tx.h"

namespace tx {

inline constexpr std::string_view kModule = "TX";
inline constexpr sib::MasterFile kMasterFile{"TXM", "MASTER.TXM", "tx_master"};

inline constexpr short kTaxRecord = 1;
inline constexpr short kGroupRecord = 2;
// The fields of a group's taxes, level 1 to 9.
inline constexpr const char* kGroupTaxes[TX_LEVELS] = {"GTAX1", "GTAX2", "GTAX3", "GTAX4", "GTAX5",
                                                       "GTAX6", "GTAX7", "GTAX8", "GTAX9"};

// Messages of the "TX" string table.
enum : int {
  kMsgTaxNotFound = 101,
  kMsgGroupNotFound = 102,
  kMsgKeyRequired = 110,
  kMsgNotSaved = 111,
  kMsgDelete = 112,
  kMsgNewRecord = 113,
  kMsgSaved = 114,
  kMsgNoFile = 115,
  kMsgBadRate = 116,
  kMsgTaxInUse = 117,
  kMsgNotText = 118,
};

bool is_tax_file(short file);

// The set-up window of one record type of the tax file.
void run_setup(short command_id, short record_type, const std::string& title);

}  // namespace tx
