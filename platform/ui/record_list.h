// Record lists and record conditions.
//
// A record list shows the records of one record type of a data file in the order of a key and
// lets the user pick one; lists of codes (customers, jobs, accounts) are such lists.
//
// A condition set holds conditions on the fields of one record type: lines of field, operator
// and value, joined by "and" (which binds first) or "or". The program puts its own lines; the
// condition dialog lets the user add lines of his own.
#pragma once

#include <string>
#include <vector>

#include "platform/base/value.h"

// Shows texts as a pick list titled `title`, `lines` lines high (0: 10), with line `current`
// (1 first) current. The line the user picks (1 first), or 0 when he cancels (and in a
// background run, where nobody picks).
short xl_pick_line(short application_id, const std::string& title, const std::vector<std::string>& texts,
                   short current, short lines);

// Shows the records of record_type in the order of key as a pick list titled `title`, `lines`
// lines high (0: 10). A line shows the fields named in key_fields ("BBANK,BDDATE,BDID") and the
// field named in extra_field (a description or an amount; may be empty). The list opens on the
// first record not below the key values in the record buffer (the last one when none is). A
// record the user picks is read into the record buffer and the answer is 1; otherwise the
// buffer is left as it was and the answer is 0 (also in a background run, where nobody picks).
// With a condition set (xc_init_conditions) only the records that meet it are listed.
short xl_list_records(short application_id, short file, short record_type, short key,
                      const char* key_fields, const char* extra_field, const char* title,
                      short lines, short conditions = 0);

// Condition operators.
enum : short {
  XC_EQUAL = 1,
  XC_LESS = 2,
  XC_LESS_OR_EQUAL = 3,
  XC_GREATER = 4,
  XC_GREATER_OR_EQUAL = 5,
  XC_NOT_EQUAL = 6,
};

// How a line joins the line before it.
enum : short {
  XC_AND = 0,
  XC_OR = 1,
};

// Options of the condition dialog.
enum : short {
  XC_SELECT_ONLY = 1,      // only answers
  XC_SELECT_AND_POST = 2,  // also posts 205 (accepted) or 206 (cancelled) to the window
};

// Opens a condition set for a task (its command id) over a record type of an open data file;
// answers its handle, 0 when the file or the record type is unknown.
short xc_init_conditions(short command_id, short file, short record_type);
// Adds a line: the field (by name) compared by an operator with a value (alpha for text fields,
// number for numbers, amounts and choices, date for dates). 0, or 21 for an unknown field and
// 22 for an unknown operator or join.
short xc_put_condition(short handle, const char* field, short op, const x_value_def* value, short join);
// Keeps the set's lines for its task and record type: the condition dialog of a later set of
// that task starts from them.
short xc_put_conditions(short handle);
// Drops the lines the user added in the condition dialog; the program's own lines stay.
short xc_reset_conditions(short handle);
// 1 when the record in the buffer of (file, record_type) meets the set's conditions (a set
// without lines is met by every record), 0 when not or when the set is of another record type.
short xc_meets_conditions(short handle, short file, short record_type);
short xc_term_conditions(short handle);
// The set's lines as text, one per line: "and" or "or" after the first, the field's name, the
// operator and the value ("CUST = ACME", "or RAMT > 100000").
std::vector<std::string> xc_condition_texts(short handle);
// The condition dialog on a window: the user writes up to five lines. Accepted lines replace the
// user's earlier lines and the answer is 1; cancelled, the answer is 0.
short xc_select_conditions(short handle, short window, const char* title, short option);
