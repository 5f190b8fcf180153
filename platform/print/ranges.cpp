/*
 * Decides which records a report prints by testing fields of the record in a file's buffer against
 * from and to values held as text. Bounds are filled one field at a time and then put as a range
 * under the level set at that moment; testing and stepping look at ranges of level 1. The ranges
 * live in one process-wide table keyed by handle. A cursor in each entry decides whether a record
 * is tested against one range or against all of level 1, so stepping with xr_next_range changes
 * what xr_in_ranges answers.
 */
#include "platform/print/ranges.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"

namespace {

struct Bound {
  std::string from, to;  // empty: open
};

// `building` and the bounds of each put range hold one entry per entry of `fields`; the code
// indexes them side by side and relies on the sizes matching.
struct Ranges {
  short file, record_type, key, level;
  std::vector<short> fields;
  std::vector<std::pair<short, std::vector<Bound>>> ranges;  // level, bounds
  std::vector<Bound> building;
  // xr_next_range: the index into `ranges` of the current range, or -1 before the first; the
  // open range of ranges without any is `ranges.size()`.
  long current = -1;
};

std::map<short, Ranges>& all() {
  static std::map<short, Ranges> ranges;
  return ranges;
}

// The pointer stays good while other handles come and go, since a map does not move its entries;
// it ends with this handle's own xr_term_ranges.
Ranges* find(short handle) {
  auto it = all().find(handle);
  return it == all().end() ? nullptr : &it->second;
}

// The whole text must parse: "2024-01-05" stops at the first dash and "12 " at the blank, so
// neither counts as a number.
std::optional<double> number(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Numbers compare as numbers, everything else (dates are YYYY-MM-DD) as text.
int compare(const std::string& a, const std::string& b) {
  // "9" comes before "10" this way, where as text it would come after. If just one side is a
  // number, both compare as text.
  const auto x = number(a), y = number(b);
  if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
  return a.compare(b);
}

std::string field_text(const Ranges& r, short field) {
  x_value_def value{};
  // A field that cannot be read gives empty text, as an empty date does. Empty text sorts before
  // any from value, so it fails a from bound but passes a to bound.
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

// Each field is held against its own bounds, ends included; the fields are not compared as one
// joined key. With 1 to 3 on the first field and 10 to 20 on the second, a record with 2 and 25 is
// outside.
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
  Ranges r{file, record_type, key, level, {}, {}, {}, -1};
  std::istringstream names{std::string(fields)};
  for (std::string name; std::getline(names, name, ',');) {
    const short field = xio_num(file, 2, record_type, name);
    // Leaving before the table is touched means an unknown name leaves no handle behind.
    if (field == 0) return 0;
    r.fields.push_back(field);
  }
  // xr_put_field writes into `building` by index, so the entries must exist from the start.
  r.building.resize(r.fields.size());
  // The lowest free number is taken: with 1 and 3 in use the answer is 2. The number of an ended
  // handle can therefore come to mean other ranges, so a caller must drop it.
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
  // The level is copied with the bounds, so a later xr_set_level leaves this range as it is.
  r->ranges.emplace_back(r->level, r->building);
  r->building.assign(r->fields.size(), Bound{});
  return 0;
}

short xr_reset_ranges(short ranges) {
  Ranges* r = find(ranges);
  if (!r) return 1;
  // Ranges already put are kept.
  r->building.assign(r->fields.size(), Bound{});
  r->current = -1;
  return 0;
}

short xr_term_ranges(short ranges) { return all().erase(ranges) ? 0 : 1; }

namespace {

bool first_level(const std::pair<short, std::vector<Bound>>& range) { return range.first == 1; }

// Null before the first range and past the last, so `current` may hold -1 or the size of `ranges`
// without being used as an index.
const std::vector<Bound>* current_bounds(const Ranges& r) {
  if (r.current < 0 || r.current >= static_cast<long>(r.ranges.size())) return nullptr;
  return &r.ranges[static_cast<size_t>(r.current)].second;
}

}  // namespace

short xr_in_ranges(short ranges) {
  const Ranges* r = find(ranges);
  if (!r) return 0;
  // Once a scan has run out no range is current, and the test goes back to all ranges of level 1.
  if (const std::vector<Bound>* bounds = current_bounds(*r)) return inside(*r, *bounds) ? 1 : 0;
  bool any = false;
  for (const auto& range : r->ranges) {
    if (!first_level(range)) continue;
    if (inside(*r, range.second)) return 1;
    any = true;
  }
  // With only a range of level 2 put, `any` stays false and the record is inside.
  return any ? 0 : 1;
}

short xr_next_range(short ranges) {
  Ranges* r = find(ranges);
  if (!r) return 1;
  const long count = static_cast<long>(r->ranges.size());
  if (xr_ranges_selected(ranges) == 0) {
    // One open range: `count` stands for it.
    if (r->current >= count) return 1;
    // The first call moves from -1 to `count`; the second stops at the check above.
    r->current = count;
    return 0;
  }
  // Other levels are stepped over: with levels 1, 2, 1 the calls stop at index 0, then at 2, then
  // answer 1.
  for (long next = r->current + 1; next < count; ++next)
    if (first_level(r->ranges[static_cast<size_t>(next)])) {
      r->current = next;
      return 0;
    }
  r->current = count;
  return 1;
}

short xr_ranges_selected(short ranges) {
  const Ranges* r = find(ranges);
  return r && std::any_of(r->ranges.begin(), r->ranges.end(), first_level) ? 1 : 0;
}

std::string xr_range_start(short ranges, short field) {
  const Ranges* r = find(ranges);
  if (!r || field < 1 || field > static_cast<short>(r->fields.size())) return {};
  const std::vector<Bound>* bounds = current_bounds(*r);
  return bounds ? (*bounds)[static_cast<size_t>(field - 1)].from : std::string();
}

std::string xr_range_end(short ranges, short field) {
  const Ranges* r = find(ranges);
  if (!r || field < 1 || field > static_cast<short>(r->fields.size())) return {};
  const std::vector<Bound>* bounds = current_bounds(*r);
  return bounds ? (*bounds)[static_cast<size_t>(field - 1)].to : std::string();
}

std::string xr_field_caption(short ranges, short field) {
  const Ranges* r = find(ranges);
  if (!r || field < 1 || field > static_cast<short>(r->fields.size())) return "";
  xio_fld_def def{};
  if (xio_get_fld_def(r->file, r->fields[field - 1], &def) != XIO_OK) return "";
  // A field of a term's format (customer, contract ...) is named in the company's words.
  if (def.format > 0) {
    // Format 12 gives "<12I>". Getting the code back unchanged counts as no term found, and the
    // description serves instead.
    const std::string code = "<" + std::to_string(def.format) + "I>";
    if (std::string word = wklRepTermCode(code); word != code) return word;
  }
  return def.description;
}

bool xr_get_scope(short ranges, short* file, short* record_type, short* key) {
  const Ranges* r = find(ranges);
  if (!r) return false;
  *file = r->file;
  *record_type = r->record_type;
  *key = r->key;
  return true;
}
