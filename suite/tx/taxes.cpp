// Taxes and tax groups: the master file, validations, the group buffer and the group list.
#include "platform/text/terms.h"
#include "suite/tx/internal.h"

namespace tx {

namespace {

// Checks tax and tax group codes against the tax master file, copies a group with its taxes' rates
// into a caller's buffer, and starts the group list and the setups. Work on an already opened file
// first asks is_tax_file, and a wrong file ends differently by path: the validations throw, the
// buffer fill stops with a status, the list returns 0.
constexpr short kReport = 102;

// Checks a code of a record type as the validations do.
short validate(txRequest* request, short panel, short field, short report, short type, const char* key, int missing) {
  if (!request) return 0;
  const std::string code = sib::code_from(panel, field, request->code, AR_TAX_CODE_LEN);
  // An empty code passes before the file is looked at, so a blank field is valid even with no tax
  // file open.
  if (code.empty()) return TX_VALID | TX_EMPTY;
  if (!is_tax_file(request->tax_file)) throw sib::IoFailure{XIO_NOT_OPEN};
  sib::Record record(request->tax_file, type);
  record.clear();
  if (sib::find_code(record, key, code)) return TX_VALID | TX_FOUND;
  // A zero report only silences the message; the answer is the same.
  if (report) sib::show(kModule, kReport, missing, code);
  return TX_NOT_FOUND;
}

// Copies bytes because an offset into the group need not be aligned for T. The width written is
// that of T, so callers cast flags to short first.
template <class T>
void put_bytes(txTaxGroup* group, int offset, const T& value) {
  std::memcpy(group->bytes + offset, &value, sizeof value);
}

}  // namespace

bool is_tax_file(short file) { return xio_num(file, 2, kGroupRecord, "GROUP") != 0; }

}  // namespace tx

using namespace tx;

extern "C" short TX_OPEN_MASTER_FILE(arFileOpenRequest* request, short create, short) {
  return sib::guarded(kModule, "TX_OPEN_MASTER_FILE",
                      [&] { return sib::open_master_file(kMasterFile, request, create == 1); });
}

extern "C" short TXM_NUM(short file, short kind, short n, short position) {
  return sib::field_at(file, kind, n, position);
}

extern "C" void TX_GET_TAX_GROUP(short file, txTaxGroup* group) {
  if (!group) return;
  // Cleared before the file check: the export returns nothing, so after a wrong file the caller
  // sees zeros, not the previous group.
  std::memset(group->bytes, 0, sizeof group->bytes);
  sib::guarded(kModule, "TX_GET_TAX_GROUP", [&]() -> short {
    if (!is_tax_file(file)) return XIO_NOT_OPEN;
    const sib::Record source(file, kGroupRecord);
    sib::copy_out(reinterpret_cast<char*>(group->bytes), AR_TAX_CODE_LEN, source.text("GROUP"));
    put_bytes(group, TX_GROUP_COMPOUND, static_cast<short>(source.number("GCOMP") != 0));
    sib::Record tax(file, kTaxRecord);
    for (int level = 0; level < TX_LEVELS; ++level) {
      const std::string id = source.text(kGroupTaxes[level]);
      // A blank level is skipped, not taken as the end; later taxes keep their own slots, level 2
      // at TX_GROUP_LEVELS + 2 * TX_LEVEL_LEN.
      if (id.empty()) continue;
      const int at = TX_GROUP_LEVELS + TX_LEVEL_LEN * level;
      // Copied before the lookup, so a tax missing from the file still shows its id, with rate and
      // retainage left at zero.
      sib::copy_out(reinterpret_cast<char*>(group->bytes + at), AR_TAX_CODE_LEN, id);
      tax.clear();
      // Taxes are read into the buffer of their own record type: the group's stays as it was.
      if (!sib::find_code(tax, "TAX", id)) continue;
      put_bytes(group, at + TX_LEVEL_RATE, tax.number("TRATE"));
      put_bytes(group, at + TX_LEVEL_RETAINAGE, static_cast<short>(tax.number("TARRETH") != 0));
    }
    return XIO_OK;
  });
}

extern "C" short TX_VALID_TAX(txRequest* request, short panel, short field, short report) {
  return sib::flagged(kModule, "TX_VALID_TAX", nullptr,
                      [&] { return validate(request, panel, field, report, kTaxRecord, "TAX", kMsgTaxNotFound); });
}

extern "C" short TX_VALID_TAX_GROUP(txRequest* request, short panel, short field, short report) {
  return sib::flagged(kModule, "TX_VALID_TAX_GROUP", nullptr, [&] {
    return validate(request, panel, field, report, kGroupRecord, "GROUP", kMsgGroupNotFound);
  });
}

extern "C" short TX_LIST_TAX_GROUPS(short command_id, short file, x_value_def* value, short field) {
  return sib::flagged(kModule, "TX_LIST_TAX_GROUPS", nullptr, [&]() -> short {
    if (!is_tax_file(file)) return 0;
    return sib::pick({command_id, file, kGroupRecord, "GROUP", "GROUP", "GDESC", wklRepTermCode("<37IP>")},
                     sib::text_value(value ? value->alpha : ""), value, field);
  });
}

extern "C" void TX_SETUP_TAX(short command_major, short command_minor) {
  // Major 3 and minor 12 give 3012. A minor below 1000 keeps the pairs distinct, and the sum must
  // fit a short (at most 32767).
  run_setup(static_cast<short>(command_major * 1000 + command_minor), kTaxRecord, wklRepTermCode("Setup <36IF> Rates"));
}

extern "C" void TX_SETUP_TAX_GROUP(short command_major, short command_minor) {
  run_setup(static_cast<short>(command_major * 1000 + command_minor), kGroupRecord, wklRepTermCode("Setup <37IP>"));
}
