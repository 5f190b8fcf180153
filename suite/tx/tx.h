// Tax (module code "TX"): tax ids with their rates and accounts, and tax groups of up to nine
// tax ids. Its data is the tax master file (file-control code "TXM") in the company database:
// record type 1 the taxes (key TAX), record type 2 the tax groups (key GROUP).
//
// Callers bind the exports by name (zd_function_address; bind with decltype(&NAME)). Rates are
// the fraction times 1,000,000 (the percent times 10,000: 6.25 percent is 62,500).
#pragma once

#include <cstring>

#include "platform/base/value.h"
#include "suite/arcommon/arcommon.h"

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

extern "C" {

// Opens the master file: 0 (request->file set), 3 when the company has no tax file. With create
// 1 an absent file is made (the module's set-up).
short TX_OPEN_MASTER_FILE(arFileOpenRequest* request, short create, short reserved);
// The field number of the position-th field of record type n (kind 2).
short TXM_NUM(short file, short kind, short n, short position);
// Fills group from the tax-group record in the file's buffer (read by the caller): its id,
// compound flag and each tax id with the rate and retainage flag of its tax record (rate 0 for a
// tax id without a record). Unused levels are empty.
void TX_GET_TAX_GROUP(short file, txTaxGroup* group);
// Validations: the code from the panel's field, or with panel 0 from request->code. A found
// record stays in the file's buffer; report 1 shows what is wrong.
short TX_VALID_TAX(txRequest* request, short panel, short field, short report);
short TX_VALID_TAX_GROUP(txRequest* request, short panel, short field, short report);
// The list of tax groups: a choice goes into *value and into field `field` of the active window;
// 1 when chosen.
short TX_LIST_TAX_GROUPS(short command_id, short file, x_value_def* value, short field);
// The set-up windows of tax rates (task 4009) and tax groups (task 4010): the command id divided
// by 1000 and its remainder. They return when the user closes the window.
void TX_SETUP_TAX(short command_major, short command_minor);
void TX_SETUP_TAX_GROUP(short command_major, short command_minor);

}  // extern "C"
