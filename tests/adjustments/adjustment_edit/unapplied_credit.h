// UC1: an unapplied credit of ACME of 100.00 made by an adjustment (type 6 "Unapplied credit" or
// 7 "Unapplied debit") on the unapplied-credit account, in batch UC1, posted.
#pragma once

#include <gtest/gtest.h>

#include "app/activity.h"
#include "app/binding.h"
#include "platform/base/memory.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/adjustments/main_window/adjust_window_company.h"
#include "tests/support/faults.h"

namespace adjusttest {

// Builds one activity with one transaction line in memory, writes both through the entry context,
// then posts their batch, so a test starts from a stored and posted UC1. The type changes only the
// adjustment's number and wording; amount and accounts stay the same.
inline void StoreUnappliedCredit(const arEntryFiles& files, short type) {
  using testsupport::put_text;
  arActivityInfo* context = ar_new_entry_context(files, AR_ID_ADJUST, AR_SOURCE_ADJUSTMENTS, "UC1");
  arActivityNode* node = ar_new_activity_node();
  put_text(node->ACUST, "ACME");
  node->ASTYPE = AR_STATUS_UNAPPLIED;
  node->ADATE = node->AACTDAT = node->AADJDAT = D(2024, 3, 13);
  node->ATYPE = AR_ACTIVITY_ADJUSTMENT;
  node->ASTAT = AR_ACTIVITY_POSTED;
  node->AADJTA = 3;
  node->AADJTYN = type;
  put_text(node->AADJTYA, type == 6 ? "Unapplied credit" : "Unapplied debit");
  put_text(node->AADJ, "UC1");
  put_text(node->AREF, "R1");
  put_text(node->ADESC, "Credit");
  // In hundredths, 10000 being 100.00, and entered positive for both types; the edit test reads it
  // back as -10000 for type 6.
  node->AAMT = 10000;
  node->state = AR_NODE_ADDED;
  arTransactionNode* line = ar_new_transaction_node();
  put_text(line->TCUST, "ACME");
  line->TYPE = AR_TRAN_ADJUSTMENT;
  line->TATYPE = AR_AMOUNT_ON_ACCOUNT;
  line->TADJTYN = type;
  line->TADATE = line->TREFDAT = node->AACTDAT;
  line->TAMT = 10000;
  put_text(line->TDA, "2110-00");
  put_text(line->TCA, "1200-00");
  line->state = AR_LINE_ADDED;
  ar_link_line(&node->lines, line);
  // The update is handed only the context, so the line must hang on the node and the node be
  // current before the call.
  context->current = node;
  ASSERT_EQ(AR_UPDATE_ARA_INFORMATION(context, 0, nullptr, 0, 0), 0);
  auto* batch = static_cast<arBatchListEntry*>(x_alloc(sizeof(arBatchListEntry)));
  put_text(batch->application, "AR");
  put_text(batch->batch_id, "UC1");
  batch->source = AR_SOURCE_ADJUSTMENTS;
  // The list the context held is released before this single entry replaces it, which limits
  // posting to batch UC1.
  x_free(context->batch_list);
  context->batch_list = batch;
  // Expectations from here on do not return early, so the context is freed even when posting
  // fails.
  EXPECT_EQ(AR_INIT_POST(context), 1);
  EXPECT_NE(AR_POST(context, nullptr, nullptr, nullptr, nullptr), 0);
  ar_free_entry_context(context);
}

}  // namespace adjusttest
