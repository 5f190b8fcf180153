// The check an entry task makes of its journal design before the user enters anything: the
// design must suit the files of the run and be driven by the record its journal lists, read in
// the key the journal is sorted by.
#pragma once

#include <string>
#include <string_view>

#include "platform/print/design.h"

// What a journal needs of its design: the driving record (file code and record type) and the
// key, and how the message names them, with its id and help id.
struct arJournalNeeds {
  const char* file_code;
  short record_type;
  short key;
  int message;
  const char* record_text;
  const char* key_text;
  int help;
};

// 1 when the design fits. A design that does not suit the files answers 0 with no message of
// its own; one driven by another record or read in another key shows the message (a stop, help
// group 44) with the design's name and answers 0.
short ar_check_journal_design(short design, const tr_design_def& def, const char* design_name,
                              const arJournalNeeds& needs);

// Ranges over the transaction file (record type 1) in a key whose first fields are TAPPL, TBATCH
// and TSOURCE (the rest of `fields` left open): the transactions of one batch of application "AR"
// and a source, so that a journal never prints another batch. The handle, 0 without a batch or
// when the ranges cannot be made.
short ar_batch_journal_ranges(short transaction_file, short key, std::string_view fields, const std::string& batch,
                              short source);
