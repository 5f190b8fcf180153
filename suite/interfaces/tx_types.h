// Tax (module code "TX").
//
// This header holds what callers of the tax module share with it: answers, the validations'
// request and the tax-group buffer. The exports are typed in tx_exports.h. Rates are the fraction
// times 1,000,000 (the percent times 10,000: 6.25 percent is 62,500).
#pragma once

#include <cstring>

#include "suite/interfaces/wire.h"

// Validation flags.
inline constexpr short TX_VALID = 0x1;
inline constexpr short TX_EMPTY = 0x4;
inline constexpr short TX_FOUND = 0x8;
inline constexpr short TX_NOT_FOUND = 0x10;

// What the validations are given: the task and the tax file, and the code to check when no
// panel is given.
struct txRequest {
  short command_id;
  short tax_file;
  char code[AR_TAX_CODE_LEN];
};

// A tax group as the tax-line builders read it: 672 bytes, the group id at 0, the compound flag
// (short) at 38 and nine tax levels of 67 bytes from 69, each its tax id at 0, its rate (double)
// at 7 and its retainage flag (short) at 65. The other bytes are the tax module's.
inline constexpr int TX_GROUP_LEN = 672;
inline constexpr int TX_LEVELS = 9;
struct txTaxGroup {
  unsigned char bytes[TX_GROUP_LEN];
};
inline constexpr int TX_GROUP_COMPOUND = 38;
inline constexpr int TX_GROUP_LEVELS = 69;
inline constexpr int TX_LEVEL_LEN = 67;
inline constexpr int TX_LEVEL_RATE = 7;
inline constexpr int TX_LEVEL_RETAINAGE = 65;

// Reading a group buffer (the fields are not aligned: they are copied out).
inline const char* tx_group_id(const txTaxGroup& group) { return reinterpret_cast<const char*>(group.bytes); }
inline short tx_group_compound(const txTaxGroup& group) {
  short flag;
  std::memcpy(&flag, group.bytes + TX_GROUP_COMPOUND, sizeof flag);
  return flag;
}
inline const char* tx_level_tax(const txTaxGroup& group, int level) {
  return reinterpret_cast<const char*>(group.bytes + TX_GROUP_LEVELS + TX_LEVEL_LEN * level);
}
inline double tx_level_rate(const txTaxGroup& group, int level) {
  double rate;
  std::memcpy(&rate, group.bytes + TX_GROUP_LEVELS + TX_LEVEL_LEN * level + TX_LEVEL_RATE, sizeof rate);
  return rate;
}
inline short tx_level_retainage(const txTaxGroup& group, int level) {
  short flag;
  std::memcpy(&flag, group.bytes + TX_GROUP_LEVELS + TX_LEVEL_LEN * level + TX_LEVEL_RETAINAGE, sizeof flag);
  return flag;
}

