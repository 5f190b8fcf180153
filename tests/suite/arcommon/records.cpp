#include "tests/suite/arcommon/records.h"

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

}  // namespace artest
