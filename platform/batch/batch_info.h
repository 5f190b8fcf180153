// The batch information record (zzBatch::FillBatchStruct fills it). A header of its own: the
// contracts with the sibling modules carry the record, not the batch class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/value.h"

// The batch information a task hands to the sibling modules with its entries (168 bytes). Every
// member lies on its natural alignment, so that code may take its address.
struct zzBatchInfo {
  char application[4];     //   0: BAPPL
  char batch_id[11];       //   4: BATCH
  char location[5];        //  15: BDPLOC
  char reserved_20[6];
  short command_id;        //  26: the task the batch belongs to
  int32_t owner_data;      //  28: left to the owner
  short master_file;       //  32: the file that numbers the batches
  short transaction_file;  //  34: the host part's file
  x_date_type date;        //  36: BDATE
  char reserved_42[4];
  short source;            //  46: BSOURCE
  char description[31];    //  48: BDESC
  char reserved_79[5];
  short type;              //  84: BTYPE
  char reserved_86[2];
  void* owner;             //  88: the task's working object
  double amount;           //  96: BAMT
  char reserved_104[28];
  int32_t gl_file;         // 132: the general-ledger part's file number, 0 without that part
  int32_t jc_file;         // 136: the job-cost part's file number, 0 without that part
  char reserved_140[28];
};
static_assert(sizeof(zzBatchInfo) == 168);
static_assert(offsetof(zzBatchInfo, command_id) == 26 && offsetof(zzBatchInfo, source) == 46 &&
              offsetof(zzBatchInfo, type) == 84 && offsetof(zzBatchInfo, gl_file) == 132 &&
              offsetof(zzBatchInfo, jc_file) == 136);

// One batch of a list of batches to post (26 bytes on the original's packing; a chain through
// next). The sibling modules take the list with their update contexts.
struct zzBatchListEntry {
  char application[4];  // BAPPL
  char batch_id[11];    // BATCH
  short source;         // BSOURCE
  char location[5];     // BDPLOC
  zzBatchListEntry* next;
};
