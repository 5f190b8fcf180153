#include "platform/print/ranges.h"

#include <charconv>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/io/io.h"

namespace {

struct Bound {
  std::string from, to;  // empty: open
};

struct Ranges {
  short file, record_type, key, level;
  std::vector<short> fields;
  std::vector<std::pair<short, std::vector<Bound>>> ranges;  // level, bounds
  std::vector<Bound> building;
};

std::map<short, Ranges>& all() {
  static std::map<short, Ranges> ranges;
  return ranges;
}

Ranges* find(short handle) {
  auto it = all().find(handle);
  return it == all().end() ? nullptr : &it->second;
}

std::optional<double> number(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Numbers compare as numbers, everything else (dates are YYYY-MM-DD) as text.
int compare(const std::string& a, const std::string& b) {
  const auto x = number(a), y = number(b);
  if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
  return a.compare(b);
}

std::string field_text(const Ranges& r, short field) {
  x_value_def value{};
  if (xio_get_field(r.file, r.record_type, field, &value) != XIO_OK) return {};
  xio_fld_def def{};
  xio_get_fld_def(r.file, field, &def);
  switch (def.type) {
    case XIO_DATE:
      return xd_empty_date(value.date) ? std::string() : xd_to_iso(value.date);
    case XIO_ALPHA:
    case XIO_TEXT:
      return value.alpha;
    default: {
      std::ostringstream out;
      out << value.number;
      return out.str();
    }
  }
}

bool inside(const Ranges& r, const std::vector<Bound>& bounds) {
  for (size_t i = 0; i < r.fields.size(); ++i) {
    const std::string value = field_text(r, r.fields[i]);
    if (!bounds[i].from.empty() && compare(value, bounds[i].from) < 0) return false;
    if (!bounds[i].to.empty() && compare(value, bounds[i].to) > 0) return false;
  }
  return true;
}

}  // namespace

short xr_init_ranges(short file, short record_type, short key, std::string_view fields, short level) {
  Ranges r{file, record_type, key, level, {}, {}, {}};
  std::istringstream names{std::string(fields)};
  for (std::string name; std::getline(names, name, ',');) {
    const short field = xio_num(file, 2, record_type, name);
    if (field == 0) return 0;
    r.fields.push_back(field);
  }
  r.building.resize(r.fields.size());
  short handle = 1;
  while (all().count(handle)) ++handle;
  all().emplace(handle, std::move(r));
  return handle;
}

short xr_set_level(short ranges, short level) {
  Ranges* r = find(ranges);
  if (!r) return 1;
  r->level = level;
  return 0;
}

short xr_put_field(short ranges, short field, std::string_view from, std::string_view to) {
  Ranges* r = find(ranges);
  if (!r || field < 1 || field > static_cast<short>(r->fields.size())) return 1;
  r->building[field - 1] = {std::string(from), std::string(to)};
  return 0;
}

short xr_put_range(short ranges) {
  Ranges* r = find(ranges);
  if (!r) return 1;
  r->ranges.emplace_back(r->level, r->building);
  r->building.assign(r->fields.size(), Bound{});
  return 0;
}

short xr_reset_ranges(short ranges) {
  Ranges* r = find(ranges);
  if (!r) return 1;
  r->building.assign(r->fields.size(), Bound{});
  return 0;
}

short xr_term_ranges(short ranges) { return all().erase(ranges) ? 0 : 1; }

bool xr_selects(short ranges) {
  const Ranges* r = find(ranges);
  if (!r) return true;
  bool any = false;
  for (const auto& [level, bounds] : r->ranges) {
    if (level != 1) continue;
    if (inside(*r, bounds)) return true;
    any = true;
  }
  return !any;
}

bool xr_get_scope(short ranges, short* file, short* record_type, short* key) {
  const Ranges* r = find(ranges);
  if (!r) return false;
  *file = r->file;
  *record_type = r->record_type;
  *key = r->key;
  return true;
}
