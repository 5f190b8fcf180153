// The taxable amounts of an activity's tax lines. A tax line belongs to the last line before it
// that is not a tax line (its base line): the tax-line builders insert each line's taxes right
// behind it, and a user who enters a tax line by hand puts it after the line it taxes.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/internal.h"
#include "suite/arcommon/nodes.h"
#include "suite/interfaces/tx_exports.h"

namespace arc {

namespace {

constexpr short kTaxGroupRecord = 2;  // record type of the tax groups in the tax master file
constexpr const char* kTaxable = "Taxable";

constexpr short kMissingGroupLine = 0x1;
constexpr short kNotTaxable = 0x2;

// The tax groups of the tax master file, read through the tax module, each once.
class TaxGroups {
 public:
  // Ready when the tax module is loaded with its exports and file is its tax file.
  explicit TaxGroups(short file)
      : file_(file),
        get_group_(module_export<TX_GET_TAX_GROUP_fn*>("TX", "TX_GET_TAX_GROUP")),
        key_field_(0) {
    const auto field_number = module_export<TXM_NUM_fn*>("TX", "TXM_NUM");
    if (file_ > 0 && get_group_ && field_number) key_field_ = field_number(file_, 2, kTaxGroupRecord, 1);
  }
  bool ready() const { return key_field_ > 0; }

  // Whether the group holds the tax id, both compared without regard to case. A group that
  // does not exist holds nothing.
  bool holds(const std::string& group, const std::string& tax) {
    for (const std::string& id : taxes(group))
      if (same_code(id, tax)) return true;
    return false;
  }

 private:
  const std::vector<std::string>& taxes(const std::string& group) {
    const std::string key = code_spellings(group)[1];
    auto found = groups_.find(key);
    if (found == groups_.end()) found = groups_.emplace(key, read(group)).first;
    return found->second;
  }

  // The tax ids of a group record, found under the code in any case.
  std::vector<std::string> read(const std::string& group) {
    std::vector<std::string> ids;
    if (group.empty()) return ids;
    for (const std::string& form : code_spellings(group)) {
      xio_clr_record(file_, kTaxGroupRecord);
      x_value_def key;
      x_clear_value(key);
      x_set_alpha(key, form);
      xio_put_field(file_, kTaxGroupRecord, key_field_, &key);
      const short status = xio_rd_record(file_, kTaxGroupRecord, 0, 0);
      if (status == XIO_NO_RECORD || status == XIO_EMPTY) continue;
      // A group that cannot be read counts as missing: its tax lines are then questioned.
      if (status != XIO_OK) {
        log_failure("AR_CHECK_AND_COMPUTE_TAXABLE", "tax group " + group + ": " + xio_status_string(status));
        break;
      }
      txTaxGroup buffer;
      get_group_(file_, &buffer);
      for (int level = 0; level < TX_LEVELS; ++level) {
        const char* id = tx_level_tax(buffer, level);
        const std::string tax(id, strnlen(id, AR_TAX_CODE_LEN));
        if (!tax.empty()) ids.push_back(tax);
      }
      break;
    }
    return ids;
  }

  short file_;
  TX_GET_TAX_GROUP_fn* get_group_;
  short key_field_;
  std::map<std::string, std::vector<std::string>> groups_;
};

// The ids joined by ", " within room characters; a list that does not fit keeps the ids that
// fit before ", ...".
std::string id_list(const std::vector<std::string>& ids, size_t room) {
  std::string all;
  for (const std::string& id : ids) all += (all.empty() ? "" : ", ") + id;
  if (all.size() <= room) return all;
  constexpr std::string_view kMore = ", ...";
  std::string fitting;
  for (const std::string& id : ids) {
    const std::string longer = fitting.empty() ? id : fitting + ", " + id;
    if (longer.size() + kMore.size() > room) break;
    fitting = longer;
  }
  return fitting.empty() ? std::string(kMore.substr(2)) : fitting + std::string(kMore);
}

struct Outcome {
  short flags = 0;
  std::vector<std::string> missing;  // tax ids without their group line, each once
  std::vector<std::pair<arTransactionNode*, double>> taxable;  // amounts computed for the lines
};

Outcome check_lines(const std::vector<arTransactionNode*>& lines, TaxGroups& groups) {
  Outcome outcome;
  const arTransactionNode* base = nullptr;
  for (arTransactionNode* line : lines) {
    if (line->TATYPE != AR_AMOUNT_TAX) {
      base = line;
      continue;
    }
    const std::string tax = text_of(line->TTAXID);
    if (tax.empty()) continue;  // nothing to look for in a group
    if (!base) {
      if (line->TTAXABL == 0) outcome.flags |= kNotTaxable;
      continue;
    }
    if (!groups.holds(text_of(base->TTAXGP), tax)) {
      outcome.flags |= kMissingGroupLine;
      bool listed = false;
      for (const std::string& id : outcome.missing) listed = listed || same_code(id, tax);
      if (!listed) outcome.missing.push_back(tax);
      continue;
    }
    if (!same_code(text_of(base->TTAXEX), kTaxable)) {
      outcome.flags |= kNotTaxable;
      continue;
    }
    if (line->TTAXABL != 0) continue;  // entered by the user or computed by a tax-line build
    const double amount = base->TATYPE == AR_AMOUNT_CREDIT ? -base->TAMT : base->TAMT;
    if (amount == 0) outcome.flags |= kNotTaxable;
    else outcome.taxable.emplace_back(line, amount);
  }
  return outcome;
}

}  // namespace

}  // namespace arc

using namespace arc;

extern "C" short AR_CHECK_AND_COMPUTE_TAXABLE(arTransactionNode* first, short tax_file, char* text,
                                              short check_only) {
  if (text) text[0] = '\0';
  if (!first) return 0;
  try {
    TaxGroups groups(tax_file);
    if (!groups.ready()) return 0;
    const Outcome outcome = check_lines(line_list(first), groups);
    if (text) {
      const std::string list = id_list(outcome.missing, AR_TAX_ID_LIST_LEN - 1);
      std::memcpy(text, list.c_str(), list.size() + 1);
    }
    if (!check_only)
      for (const auto& [line, amount] : outcome.taxable) line->TTAXABL = amount;
    return outcome.flags;
  } catch (const x_fatal_error&) {
    throw;
  } catch (const IoFailure& failure) {
    log_failure("AR_CHECK_AND_COMPUTE_TAXABLE", xio_status_string(failure.status));
  } catch (const std::exception& e) {
    log_failure("AR_CHECK_AND_COMPUTE_TAXABLE", e.what());
  }
  return 0;
}
