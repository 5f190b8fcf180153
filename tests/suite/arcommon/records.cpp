#include "tests/suite/arcommon/records.h"

#include <fmt/format.h>

#include <tuple>

#include "platform/io/io.h"

namespace artest {

std::string Row::text(const std::string& name) const { return fields.at(name).alpha; }
double Row::number(const std::string& name) const { return fields.at(name).number; }
x_date_type Row::date(const std::string& name) const { return fields.at(name).date; }

std::vector<Row> rows(short file, short record_type, short key) {
  xio_rec_def def{};
  if (xio_get_rec_def(file, record_type, &def) != 0) return {};
  std::vector<Row> out;
  for (short status = xio_rd_first(file, record_type, key, 0); status == 0;
       status = xio_rd_next(file, record_type, key, 0)) {
    Row row;
    for (short n = def.first_field; n < def.first_field + def.fields; ++n) {
      xio_fld_def field{};
      xio_get_fld_def(file, n, &field);
      xio_get_field(file, record_type, n, &row.fields[field.name]);
    }
    out.push_back(std::move(row));
  }
  return out;
}

namespace {

using Key = std::tuple<std::string, short, short, short, short, short>;

Key status_key(const Row& r, const char* cust, const char* type, const char* date, const char* seq) {
  const x_date_type d = r.date(date);
  return {r.text(cust), short(r.number(type)), d.year, d.month, d.day, short(r.number(seq))};
}

struct Sums {
  double invoices = 0, payments = 0, adjustments = 0, held = 0, billed = 0, discounts = 0, finance = 0,
         prepayments = 0, balance = 0, finance_balance = 0;
  int activities = 0;
};

}  // namespace

std::vector<std::string> invariant_violations(short file) {
  std::vector<std::string> problems;
  std::map<Key, Sums> sums;
  std::map<Key, const Row*> statuses;
  const auto status_rows = rows(file, 1);
  for (const Row& s : status_rows) statuses[status_key(s, "SCUST", "STYPE", "SDATE", "SSEQ")] = &s;

  for (const Row& a : rows(file, 2)) {
    const Key key = status_key(a, "ACUST", "ASTYPE", "ADATE", "ASSEQ");
    if (!statuses.count(key)) problems.push_back("activity without status: " + a.text("ACUST"));
    Sums& s = sums[key];
    ++s.activities;
    const int type = int(a.number("ATYPE"));
    if (type == 4) continue;
    (type == 1 ? s.invoices : type == 2 ? s.payments : s.adjustments) += a.number("AAMT");
    s.held -= a.number("ARETHLD");
    s.billed += a.number("ARETBLD");
    s.discounts += a.number("ADISAMT");
    s.finance += a.number("AFCAMT");
    s.prepayments += a.number("APPAMT");
  }
  for (const Row& d : rows(file, 3)) {
    const Key key = status_key(d, "RCUST", "RSTYPE", "RDATE", "RSSEQ");
    if (!statuses.count(key)) problems.push_back("distribution without status: " + d.text("RCUST"));
    const int type = int(d.number("RTYPE"));
    const double open = d.number("RAMT") + d.number("RPPAMT") + (type == 13 || type == 20 ? 0 : d.number("RRETAMT"));
    sums[key].balance += open;
    if (type == 22) sums[key].finance_balance += open;
  }
  for (const auto& [key, row] : statuses) {
    const Sums& s = sums[key];
    const std::string item = fmt::format("{} {}/{}", row->text("SCUST"), row->text("SINV"), short(row->number("SSEQ")));
    if (s.activities == 0) problems.push_back(item + ": status without activity");
    auto same = [&](const char* field, double expected) {
      if (row->number(field) != expected)
        problems.push_back(fmt::format("{}: {} is {} but the records give {}", item, field, row->number(field), expected));
    };
    same("SINVAMT", s.invoices);
    same("SPMTAMT", s.payments);
    same("SADJAMT", s.adjustments);
    same("SRETHLD", s.held);
    same("SRETBLD", s.billed);
    same("SDISAMT", s.discounts);
    same("SFCAMT", s.finance);
    same("SPPAMT", s.prepayments);
    same("SBALAMT", s.balance);
    same("SBALFC", s.finance_balance);
    const int stat = int(row->number("SSTAT"));
    if ((stat == 2 || stat == 3) && (stat == 3) != (s.balance == 0))
      problems.push_back(fmt::format("{}: SSTAT {} with balance {}", item, stat, s.balance));
  }
  return problems;
}

}  // namespace artest
