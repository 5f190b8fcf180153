// The check an entry task makes of its journal design before the user enters anything: the
// design must suit the files of the run and be driven by the record its journal lists, read in
// the key the journal is sorted by.
#pragma once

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
