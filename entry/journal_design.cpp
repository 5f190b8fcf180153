/*
 * Both functions are gates for a journal run: one accepts or refuses the design, the other pins
 * the ranges to one batch, and each answers 0 for no.
 */
#include "entry/journal_design.h"

#include <string>

#include "app/messages.h"
#include "platform/print/ranges.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"

namespace {
constexpr int kJournalDesignHelpGroup = 44;
}

short ar_check_journal_design(short design, const tr_design_def& def, const char* design_name,
                              const arJournalNeeds& needs) {
  if (tr_validate_design(design, &def) != 1) return 0;
  tr_design_info info{};
  // info is filled only once the record is found, so its key is compared last; a failed lookup
  // ends in the same message as a wrong key.
  if (tr_record_exists(design, needs.file_code, needs.record_type, 1) == 1 && tr_get_design_def(design, &info) == 0 &&
      info.key == needs.key)
    return 1;
  const std::string text = wklRCString().Get(needs.message, design_name, needs.record_text, needs.key_text);
  ar_message_box(text, ar_message_type_flags(XW_MSG_STOP), needs.help, kJournalDesignHelpGroup);
  return 0;
}

short ar_batch_journal_ranges(short transaction_file, short key, std::string_view fields, const std::string& batch,
                              short source) {
  if (batch.empty()) return 0;
  const short ranges = xr_init_ranges(transaction_file, 1, key, fields, 1);
  if (ranges == 0) return 0;
  const std::string source_text = std::to_string(source);
  // Equal low and high values pin each field to one value; the source goes in as text.
  xr_put_field(ranges, 1, "AR", "AR");
  xr_put_field(ranges, 2, batch, batch);
  xr_put_field(ranges, 3, source_text, source_text);
  xr_put_range(ranges);
  return ranges;
}
