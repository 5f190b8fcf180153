#include "suite/arcommon/messages.h"

#include "platform/io/io.h"
#include "platform/text/format.h"

namespace arc {

namespace {
constexpr std::string_view kTable = "ARCOMMON";
constexpr short kStopMessage = 103;
}  // namespace

std::string status_text(short status) { return xio_status_string(status); }

short show_message(short message_type, int id, std::string_view a1, std::string_view a2) {
  wklRCString message(kTable);
  return message.Display(message_type, id, a1, a2);
}

void show_store_failure(const std::string& customer, short status) {
  show_message(kStopMessage, kMsgStoreFailed, customer, status_text(status));
}

void show_batch_posted(const std::string& batch) { show_message(kStopMessage, kMsgBatchPosted, batch); }

void show_refusal(int reason, const std::string& customer) {
  // The range of amounts goes to the message that names it; the others have no token for it.
  show_message(kStopMessage, reason, customer, xk_amount_range_reason());
}

}  // namespace arc
