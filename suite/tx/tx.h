// Tax (module code "TX"): tax ids with their rates and accounts, and tax groups of up to nine
// tax ids. Its data is the tax master file (file-control code "TXM") in the company database:
// record type 1 the taxes (key TAX), record type 2 the tax groups (key GROUP).
//
// Callers bind the exports by name (zd_function_address; bind with decltype(&NAME)).
#pragma once

#include "platform/base/value.h"
#include "suite/tx/tx_types.h"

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
