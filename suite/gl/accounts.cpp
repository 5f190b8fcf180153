// The master file, accounts, journals and sections: openers, look-up lists and validations.
#include <cstdlib>

#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"
#include "suite/gl/gl.h"
#include "suite/gl/internal.h"

namespace gl {

namespace {

// Lists and validates accounts, journals and sections of the ledger's master file for other
// modules. Each export runs its body inside a support wrapper that is given the export's name, and
// a body reports an engine failure by throwing sib::IoFailure. The lists open at the value the
// caller passes in and hand the choice back through it. The validations take a code from the
// caller or from a panel field, look it up, and answer with flags that can be combined, showing a
// message where one is wanted.
constexpr short kReport = 102;

// The active accounts of the kinds in a mask (0: every kind), as a condition set: for each
// kind "AKIND = kind and ASTATUS = active", joined by "or".
short account_conditions(short command_id, short file, short kinds) {
  const short set = xc_init_conditions(command_id, file, kAccountRecord);
  x_value_def value;
  bool first = true;
  // Kinds are single bits, so each step shifts to the next one. The test for kind > 0 ends the
  // loop should the shift ever run into the sign bit of a short.
  for (short kind = 1; kind > 0 && kind <= GL_KIND_INTERCOMPANY; kind = static_cast<short>(kind << 1)) {
    if (kinds != 0 && (kinds & kind) == 0) continue;
    x_clear_value(value);
    // With mask 3 the set becomes AKIND = 1 and ASTATUS = 1, or AKIND = 2 and ASTATUS = 1. The
    // active test is repeated for each kind because it has to hold on both sides of the "or". With
    // mask 0 only the active test is added, once, and the loop ends.
    if (kinds != 0) {
      value.number = kind;
      xc_put_condition(set, "AKIND", XC_EQUAL, &value, first ? XC_AND : XC_OR);
      first = false;
    }
    value.number = 1;
    xc_put_condition(set, "ASTATUS", XC_EQUAL, &value, XC_AND);
    if (kinds == 0) break;
  }
  return set;
}

// Shows why an account cannot be used, when asked to.
void report_account(short report, int message, const std::string& account) {
  if (report) sib::show(kModule, kReport, message, sib::formatted(XK_GL_ACCOUNT, account));
}

}  // namespace

short list_accounts(short command_id, short file, x_value_def* value, short field, short kinds) {
  if (!is_ledger(file)) return 0;
  const short conditions = account_conditions(command_id, file, kinds);
  // Text that does not make an account key, or no value at all, gives an empty start instead of an
  // error.
  const std::string start = value ? account_key(value->alpha).value_or("") : "";
  const short chosen = sib::pick({command_id, file, kAccountRecord, "AACCT", "AACCT", "ATITLE",
                                  wklRepTermCode("<9IP>"), conditions},
                                 sib::text_value(start), value, field);
  // The set is needed for as long as the list is shown, so it is released only after the pick.
  xc_term_conditions(conditions);
  return chosen;
}

}  // namespace gl

using namespace gl;

extern "C" short GL_OPEN_MASTER_FILE(arFileOpenRequest* request, short create, short) {
  return sib::guarded(kModule, "GL_OPEN_MASTER_FILE",
                      [&] { return sib::open_master_file(kMasterFile, request, create == 1); });
}

extern "C" short GLM_NUM(short file, short kind, short n, short position) {
  return sib::field_at(file, kind, n, position);
}

extern "C" short GL_LIST_ACCOUNTS(short command_id, short file, x_value_def* value, short field, short kinds, short) {
  return sib::flagged(kModule, "GL_LIST_ACCOUNTS", nullptr,
                      [&] { return list_accounts(command_id, file, value, field, kinds); });
}

extern "C" short GL_VALID_ACCOUNT(arGlUpdateContext* context, short panel, short field, const char* account,
                                  short required, short report, short* status) {
  // The checks run from general to particular: a code is given, the file is open, the account
  // exists, is active, and is of a wanted kind. The first that fails decides both flags and
  // message, so an inactive account of the wrong kind is reported as inactive only.
  return sib::flagged(kModule, "GL_VALID_ACCOUNT", status, [&]() -> short {
    const std::string code = sib::code_from(panel, field, account, GL_TEXT_LEN);
    if (code.empty()) {
      // Decided before the master file is looked at, so an optional field left blank is valid even
      // with no ledger open.
      if (!required) return GL_VALID | GL_EMPTY;
      if (report) sib::show(kModule, kReport, kMsgAccountRequired);
      return 0;
    }
    if (!context || !is_ledger(context->master_file)) throw sib::IoFailure{XIO_NOT_OPEN};
    const auto found = find_account(context->master_file, code);
    if (!found) {
      // Shows the code in its key form if it has one, otherwise as typed.
      report_account(report, kMsgAccountNotFound, account_key(code).value_or(code));
      return GL_NOT_FOUND;
    }
    if (!found->active) {
      report_account(report, kMsgAccountInactive, found->code);
      return GL_FOUND | GL_INACTIVE;
    }
    // account_kind is a mask and found->kind is tested against it: mask 6 accepts kind 4 but not
    // kind 1. A mask of 0 accepts every kind.
    if (context->account_kind != 0 && (context->account_kind & found->kind) == 0) {
      report_account(report, kMsgAccountWrongKind, found->code);
      return GL_FOUND | GL_WRONG_KIND;
    }
    return GL_VALID | GL_FOUND;
  });
}

extern "C" short GL_LIST_JOURNALS(short command_id, short file, x_value_def* value, short, short field) {
  return sib::flagged(kModule, "GL_LIST_JOURNALS", nullptr, [&]() -> short {
    if (!is_ledger(file)) return 0;
    x_value_def start;
    x_clear_value(start);
    // Only the number is used as the starting point; text in the value is ignored.
    if (value) start.number = value->number;
    return sib::pick({command_id, file, kJournalRecord, "JNUM", "JNUM", "JTITLE", wklRepTermCode("<10IP>")}, start,
                     value, field);
  });
}

extern "C" short GL_VALID_JOURNAL(arGlUpdateContext* context, short panel, short field, short report) {
  return sib::flagged(kModule, "GL_VALID_JOURNAL", nullptr, [&]() -> short {
    // Without a panel there is no field to read a journal number from, so nothing is checked.
    if (panel == 0) return GL_VALID;
    x_value_def value;
    x_clear_value(value);
    xw_get_field(panel, field, &value);
    // The field may hold its number as a number or as text. Zero in both means that no journal was
    // given, which is valid.
    const double journal = value.number != 0 ? value.number : std::atof(value.alpha);
    if (journal == 0) return GL_VALID;
    if (!context || !is_ledger(context->master_file)) throw sib::IoFailure{XIO_NOT_OPEN};
    sib::Record record(context->master_file, kJournalRecord);
    record.clear();
    record.put("JNUM", journal);
    const short read = record.read();
    if (read == XIO_OK) return GL_VALID;
    // A missing record, or a file with none, means the journal does not exist. Any other status is
    // an engine failure and must not be reported as a wrong journal.
    if (read != XIO_NO_RECORD && read != XIO_EMPTY) throw sib::IoFailure{read};
    // The cast to long keeps decimals out of the message: 12 is shown as "12", where a double
    // would give "12.000000".
    if (report) sib::show(kModule, kReport, kMsgJournalNotFound, std::to_string(static_cast<long>(journal)));
    return GL_JOURNAL_INVALID;
  });
}

extern "C" short GL_LIST_SECTIONS(short command_id, short file, short kind, x_value_def* value, short field, short) {
  return sib::flagged(kModule, "GL_LIST_SECTIONS", nullptr, [&]() -> short {
    // The kind decides which record type, code field and title field are used; a kind without
    // section records shows no list.
    const auto records = section_record(kind);
    if (!is_ledger(file) || !records) return 0;
    std::string start = value ? value->alpha : "";
    // Strips the account format from the starting text in place, because the codes are looked up
    // unformatted.
    xk_unformat_field(XK_GL_ACCOUNT, kind, &start);
    const char* title = records->type == kBaseRecord ? "Base <9IP>" : "<9F> Prefixes";
    return sib::pick({command_id, file, records->type, records->code, records->code, records->title,
                      wklRepTermCode(title)},
                     sib::text_value(start), value, field);
  });
}

extern "C" short GL_VALID_SECTION(arGlUpdateContext* context, short kind, short panel, short field, const char* text,
                                  short required, short* status) {
  return sib::flagged(kModule, "GL_VALID_SECTION", status, [&]() -> short {
    std::string code = sib::code_from(panel, field, text, GL_TEXT_LEN);
    if (code.empty()) return required ? 0 : GL_VALID | GL_EMPTY;
    if (!context || !is_ledger(context->master_file)) throw sib::IoFailure{XIO_NOT_OPEN};
    const auto records = section_record(kind);
    // The code is unformatted in place, so the search and the message below use the bare form. A
    // code that does not fit the format is answered as not found before any read, without a
    // message.
    if (!records || xk_unformat_field(XK_GL_ACCOUNT, kind, &code) != XK_OK) return GL_NOT_FOUND;
    sib::Record record(context->master_file, records->type);
    record.clear();
    if (sib::find_code(record, records->code, code)) return GL_VALID | GL_FOUND;
    // The message depends on the panel: a code passed as text with no panel is checked silently,
    // and the caller has only the flags to go by.
    if (panel != 0) sib::show(kModule, kReport, kMsgSectionNotFound, code);
    return GL_NOT_FOUND;
  });
}
