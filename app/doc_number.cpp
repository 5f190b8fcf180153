/*
 * Takes document numbers from the common library, a settings counter or the billing module, and
 * gives the last one back on request. Next and NextFor settle the source; counter numbers go
 * through TakeNext, which attaches the settings header for update, raises the counter and writes
 * it back. A counter number becomes issued_ only once that write has succeeded. Rollback compares
 * the header with what this object took last, so it must be called on the same object, after the
 * call whose number is abandoned.
 */
#include "app/doc_number.h"

#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "app/billing.h"
#include "app/contracts.h"
#include "app/settings.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"

namespace {

enum : int { kMsgDrawsLocked = 10271, kMsgAdjustmentsLocked = 10272, kMsgDrawsEnd = 10273, kMsgAdjustmentsEnd = 10274 };

// Mode 2 is billing for a draw but manual for an adjustment, so a mode means nothing without the
// kind.
constexpr short kAutomatic = 1, kFromBilling = 2, kManual = 3, kAdjustmentsManual = 2;
// The largest counter that fits the five digits written after a draw's leading text.
constexpr double kLastDraw = 99999;
constexpr size_t kLongestId = 15;

void put_text(arDocumentText& out, std::string_view text) {
  const size_t n = std::min(text.size(), sizeof out - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void show(int id, std::string_view argument = wklReplacementNotSet) {
  wklRCString().Display(XW_MSG_WARNING, id, argument);
}

}  // namespace

std::optional<std::string> ar_next_adjustment_id(const std::string& id) {
  if (id.empty()) return "1";
  std::string next = id;
  for (size_t i = next.size(); i-- > 0;) {
    char& c = next[i];
    if (c == '9') {
      c = '0';
    } else if (c == 'Z' || c == 'z') {
      // 'Z' goes back to 'A' and 'z' to 'a', and the carry moves on to the left: "AZ" gives "BA".
      // Other characters are passed over, so "A-9" gives "B-0".
      c = static_cast<char>(c - 25);
    } else if (c == ' ') {
      // A blank takes up the carry, so " 9" gives "10" and the id keeps its length.
      c = '1';
      return next;
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      ++c;
      return next;
    }
  }
  // Every digit and letter carried: the id grows by a place in front, unless it cannot.
  const unsigned char first = static_cast<unsigned char>(next.front());
  // The characters have already wrapped here: "99" stands as "00" and gets a "1", "ZZ" stands as
  // "AA" and gets an "A". At 15 characters one more would not fit arDocumentText.
  if (next.size() >= kLongestId || !std::isalnum(first)) return std::nullopt;
  return (std::isdigit(first) ? "1" : "A") + next;
}

arDocNumber::arDocNumber(int kind, short master_file, qvTask* task, ContractInterface* contracts)
    : task_(task), kind_(kind), master_file_(master_file), contracts_(contracts) {
  if (kind_ == kInvoice) return;
  arSettings settings(master_file_);
  if (settings.AttachColumns(false) == 0)
    mode_ = kind_ == kDraw ? settings.SDRWNUM.Get() : settings.SADJNUM.Get();
  else
    mode_ = kind_ == kDraw ? kManual : kAdjustmentsManual;
  if (kind_ == kDraw && mode_ == kFromBilling && contracts_ && contracts_->IsOpen()) {
    billing_ = std::make_unique<IBillings>();
    billing_->Initialize();
  }
}

// Defined here because deleting the IBillings needs its complete type, which the header only
// declares forward.
arDocNumber::~arDocNumber() = default;

bool arDocNumber::Manual(short mode) const {
  return (kind_ == kDraw && mode == kManual) || (kind_ == kAdjustment && mode == kAdjustmentsManual);
}

short arDocNumber::Next(arDocumentText& out) {
  // Emptied first, so that after a manual or failed call Rollback finds no counter number to give
  // back.
  issued_.clear();
  out[0] = '\0';
  if (kind_ == kInvoice) {
    char invoice[AR_DOCUMENT_LEN] = "";
    const short answer = AR_NEXT_INVOICE_ID(master_file_, invoice);
    issued_ = invoice;
    put_text(out, issued_);
    return answer;
  }
  if (Manual(mode_)) return 1;
  if (!TakeNext()) return 0;
  put_text(out, issued_);
  return 1;
}

bool arDocNumber::TakeNext() {
  // Billing needs a contract and customer, which only NextFor has; a plain Next in this mode
  // answers 0.
  if (kind_ == kDraw && mode_ == kFromBilling) return false;
  arSettings settings(master_file_);
  const short status = settings.AttachColumns(true);
  if (status == XIO_LOCKED) {
    show(kind_ == kDraw ? kMsgDrawsLocked : kMsgAdjustmentsLocked);
    return false;
  }
  if (status != XIO_OK) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(master_file_, status).c_str(), 0);
    return false;
  }
  std::string issued;
  if (kind_ == kDraw) {
    base_ = settings.SLSTINT.Get();
    const double counter = settings.SLSTINN.Get();
    // The counter does not start again at 1: that would give numbers given before.
    if (counter >= kLastDraw) {
      show(kMsgDrawsEnd, fmt::format("{}{:.0f}", base_, counter));
      return false;
    }
    last_draw_ = counter + 1;
    settings.SLSTINN.Set(last_draw_);
    // After counter 41, the text "D" gives "D00042"; without a text the number is plain "42".
    issued = base_.empty() ? fmt::format("{:.0f}", last_draw_) : fmt::format("{}{:05.0f}", base_, last_draw_);
  } else {
    base_ = settings.SNXTADJ.Get();
    const auto next = ar_next_adjustment_id(base_);
    if (!next) {
      show(kMsgAdjustmentsEnd, base_);
      return false;
    }
    issued = *next;
    settings.SNXTADJ.Set(issued);
  }
  if (const short written = settings.UpdateHeader(); written != XIO_OK) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(master_file_, written).c_str(), 0);
    return false;
  }
  issued_ = issued;
  return true;
}

short arDocNumber::NextFor(arDocumentText& out, const char* contract, const char* customer) {
  std::string contract_code = std::string(contract ? contract : "").substr(0, 12);
  std::string customer_code = std::string(customer ? customer : "").substr(0, 12);
  xk_unformat_field(XK_CONTRACT, XK_WHOLE, &contract_code);
  xk_unformat_field(XK_CUSTOMER, XK_WHOLE, &customer_code);
  // The mode is changed for this call only and put back before returning, so the next entry starts
  // again from the mode in the settings.
  const short remembered = mode_;
  issued_.clear();
  if (mode_ == kFromBilling) {
    // Billing numbers the draws of contracts; without the contracts module the user does.
    if (contract_code.empty()) mode_ = kAutomatic;
    else if (!contracts_ || !contracts_->IsOpen()) mode_ = kManual;
  }
  const short answer = kind_ == kDraw && mode_ == kFromBilling
                           ? static_cast<short>(DrawFromBillings(contract_code.c_str(), customer_code.c_str(), out))
                           : Next(out);
  // DrawFromBillings fills only out, so the number is copied here for GetNumber.
  issued_ = out;
  mode_ = remembered;
  return answer;
}

void arDocNumber::GetNumber(x_value_def& value) const { x_set_alpha(value, issued_); }

bool arDocNumber::Rollback() {
  if (kind_ == kInvoice) {
    AR_ROLLBACK_INVOICE_ID(master_file_, issued_.c_str());
    return false;
  }
  const bool automatic = (kind_ == kDraw && mode_ == kAutomatic) || (kind_ == kAdjustment && !Manual(mode_));
  if (!automatic || issued_.empty()) return false;
  arSettings settings(master_file_);
  if (settings.AttachColumns(true) != XIO_OK) return false;
  // Only while no one took a later number: otherwise the counter stays where it is.
  if (kind_ == kDraw) {
    // If draw 42 was taken and the header still says 42, it goes back to 41; if it says 43,
    // another entry has moved on and nothing changes.
    if (settings.SLSTINN.Get() != last_draw_) return false;
    settings.SLSTINN.Set(last_draw_ < 1 ? 0 : last_draw_ - 1);
  } else {
    if (settings.SNXTADJ.Get() != issued_) return false;
    // The earlier text was kept in base_ because counting an id backwards has no function here.
    settings.SNXTADJ.Set(base_);
  }
  return settings.UpdateHeader() == XIO_OK;
}

bool arDocNumber::DrawFromBillings(const char* contract, const char* customer, arDocumentText& out) {
  out[0] = '\0';
  // The answer depends only on the client being there; the text is whatever GetDrawNumber left,
  // cut to 15 characters.
  if (!billing_) return false;
  std::string draw;
  billing_->GetDrawNumber(task_, contract ? contract : "", customer ? customer : "", &draw);
  put_text(out, draw);
  return true;
}
