// The ledger's data: accounts, settings and the fiscal calendar.
#include "platform/base/date.h"
#include "platform/text/format.h"
#include "suite/gl/gl.h"
#include "suite/gl/internal.h"

namespace gl {

// Reads accounts, settings and the fiscal calendar from an open master file, and decides which
// period a date falls in and whether that period takes entries. A file counts as a ledger when
// GLLSTRUN in its run header is not 0. Callers load the calendar and the settings once, then pass
// them to period_of and postable, which read no file themselves.
bool is_ledger(short file) { return xio_num(file, 1, kRunHeader, "GLLSTRUN") != 0; }

std::optional<std::string> account_key(std::string_view typed) {
  std::string key(typed);
  if (xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &key) != XK_OK || key.empty()) return std::nullopt;
  return key;
}

std::optional<Account> find_account(short file, std::string_view typed) {
  const auto key = account_key(typed);
  if (!key) return std::nullopt;
  sib::Record account(file, kAccountRecord);
  account.clear();
  if (!sib::find_code(account, "AACCT", *key)) return std::nullopt;
  // An inactive account is returned too, so callers that write must test active themselves.
  return Account{account.text("AACCT"), account.text("ATITLE"), account.whole("AKIND"), account.whole("ASTATUS") == 1};
}

Ledger ledger_of(short file) {
  sib::Header header(file, kLedgerHeader);
  sib::check(header.read(0));
  return Ledger{header.whole("GLCURYR"), header.number("GLCLSPST") != 0, header.whole("GLPFXTYP")};
}

std::vector<Period> calendar(short file) {
  std::vector<Period> periods;
  sib::Record period(file, kPeriodRecord);
  for (short read = period.read_first(); read == XIO_OK; read = period.read_next())
    periods.push_back({period.whole("FYEAR"), period.whole("FPERIOD"), period.date("FSTART"), period.date("FEND"),
                       period.whole("FSTATUS")});
  return periods;
}

std::optional<Period> period_of(const std::vector<Period>& periods, const x_date_type& date) {
  if (!xd_valid_date(date)) return std::nullopt;
  // Both ends belong to the period: one from 1 to 31 January holds the 1st and the 31st.
  for (const Period& p : periods)
    if (xd_compare_dates(&p.start, &date) <= 0 && xd_compare_dates(&date, &p.end) <= 0) return p;
  return std::nullopt;
}

// Only a closed period depends on the setting; a future one takes entries even when
// closed_postable is false.
bool postable(const Period& period, const Ledger& ledger) { return period.status != kClosed || ledger.closed_postable; }

std::optional<SectionRecord> section_record(short kind) {
  static constexpr SectionRecord kRecords[] = {
      {3, "PAPRFX", "PADESC"}, {4, "PBPRFX", "PBDESC"}, {5, "PCPRFX", "PCDESC"}, {kBaseRecord, "BSBASE", "BSTITLE"}};
  switch (kind) {
    case XK_PREFIX: {
      const short sections = xk_num_sections(XK_GL_ACCOUNT);
      if (sections == 0) return std::nullopt;
      // Relies on the order of kRecords: two prefix sections give index 1, PBPRFX.
      return kRecords[sections - 1];
    }
    case 1: return kRecords[0];
    case XK_PREFIX_1_2: return kRecords[1];
    case XK_PREFIX_1_3: return kRecords[2];
    case XK_BASE: return kRecords[3];
    default: return std::nullopt;
  }
}

}  // namespace gl
