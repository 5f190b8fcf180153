// The ledger's title of an account, prefix or base account, written right of the panel field
// that holds it, as the set-up panels show them.
#pragma once

// kind: the account-format section the field holds (XK_WHOLE an account, XK_PREFIX a prefix,
// XK_BASE a base account); with a format without prefix sections every kind is an account.
// The text ends before column end_column; "<9I> not found" when the ledger has no such record.
// Nothing is written without a ledger file (gl_file 0) or with an empty field.
void ar_show_account_title(short gl_file, short kind, short panel, short field, short end_column);
