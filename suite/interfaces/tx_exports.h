// The exports of tax (module code "TX"): the type of each, and TX_EXPORTS, the list of their
// names (exports.h). The tax master file (file-control code "TXM") holds the taxes in record
// type 1 (key TAX) and the tax groups in record type 2 (key GROUP).
#pragma once

#include "platform/base/value.h"
#include "suite/interfaces/tx_types.h"
#include "suite/interfaces/wire.h"

// Opens the master file: 0 (request->file set), 3 when the company has no tax file. With create
// 1 an absent file is made (the module's set-up).
using TX_OPEN_MASTER_FILE_fn = short(arFileOpenRequest* request, short create, short reserved);
// The field number of the position-th field of record type n (kind 2).
using TXM_NUM_fn = short(short file, short kind, short n, short position);
// Fills group from the tax-group record in the file's buffer (read by the caller): its id,
// compound flag and each tax id with the rate and retainage flag of its tax record (rate 0 for a
// tax id without a record). Unused levels are empty.
using TX_GET_TAX_GROUP_fn = void(short file, txTaxGroup* group);
// Validations: the code from the panel's field, or with panel 0 from request->code. A found
// record stays in the file's buffer; report 1 shows what is wrong.
using TX_VALID_TAX_fn = short(txRequest* request, short panel, short field, short report);
using TX_VALID_TAX_GROUP_fn = short(txRequest* request, short panel, short field, short report);
// The list of tax groups: a choice goes into *value and into field `field` of the active window;
// 1 when chosen.
using TX_LIST_TAX_GROUPS_fn = short(short command_id, short file, x_value_def* value, short field);
// The set-up windows of tax rates (task 4009) and tax groups (task 4010): the command id divided
// by 1000 and its remainder. They return when the user closes the window.
using TX_SETUP_TAX_fn = void(short command_major, short command_minor);
using TX_SETUP_TAX_GROUP_fn = void(short command_major, short command_minor);

// X(name) for every export above.
#define TX_EXPORTS(X)                                                                                       \
  X(TX_OPEN_MASTER_FILE) X(TXM_NUM) X(TX_GET_TAX_GROUP) X(TX_VALID_TAX) X(TX_VALID_TAX_GROUP)               \
  X(TX_LIST_TAX_GROUPS) X(TX_SETUP_TAX) X(TX_SETUP_TAX_GROUP)
