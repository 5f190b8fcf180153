// Record buffers, reads by key, writes, locks, headers, saved positions and transactions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/base/money.h"
#include "platform/io/engine.h"

using namespace xio;
using namespace xio::detail;

namespace {

// --- SQL ----------------------------------------------------------------------------------------

std::string field_list(const Layout& layout) {
  std::string s;
  for (const auto& f : layout.fields) s += (s.empty() ? "" : ", ") + quoted(f.name);
  return s;
}

// The columns a read of the record type fills: every field, or those xio_read_fields named.
std::string read_list(const RecordState& r) {
  if (r.read_fields.empty()) return field_list(*r.layout);
  std::string s;
  for (int i : r.read_fields) s += (s.empty() ? "" : ", ") + quoted(r.layout->fields[static_cast<size_t>(i)].name);
  return s;
}

std::string parameters(size_t count) {
  std::string s;
  for (size_t i = 1; i <= count; ++i) s += (i == 1 ? "?" : ", ?") + std::to_string(i);
  return s;
}

// The key's columns; keys that allow equal values end with the write order, as their index does.
std::string key_columns(const Layout& layout, const Key& key, const char* direction, bool with_order) {
  std::string s;
  for (int i : key.fields)
    s += (s.empty() ? "" : ", ") + quoted(layout.fields[static_cast<size_t>(i)].name) + direction;
  if (with_order) s += std::string(", xio_seq") + direction;
  return s;
}

// The reads of a key. Each ends with a LIMIT parameter after the key's values: one record for a
// keyed read, more for a scan reading ahead. The reads after and before a position hold its first
// `equal` columns (the key's, then the write order) equal and range over the next: the index
// bounds each such read exactly, where a comparison of all the columns at once would be tested
// again on every row.
std::string query_sql(const RecordState& r, const Key& key, Query query, size_t equal) {
  const Layout& l = *r.layout;
  const bool order = !key.unique;
  const size_t n = key.fields.size();
  // The write order (xio_seq) is generated from the id: the id read stands for both.
  const std::string select = "SELECT xio_id, " + read_list(r) + " FROM " + r.table;
  const std::string tuple = "(" + key_columns(l, key, "", order) + ")";
  const std::string values = "(" + parameters(n + (order ? 1 : 0)) + ")";
  auto ascending = [&](size_t bound) {
    return " ORDER BY " + key_columns(l, key, "", order) + " LIMIT ?" + std::to_string(bound + 1);
  };
  auto descending = [&](size_t bound) {
    return " ORDER BY " + key_columns(l, key, " DESC", order) + " LIMIT ?" + std::to_string(bound + 1);
  };
  switch (query) {
    case kEqual: {
      std::string where;
      for (size_t i = 0; i < n; ++i)
        where += (i ? " AND " : " WHERE ") + quoted(l.fields[static_cast<size_t>(key.fields[i])].name) + " = ?" +
                 std::to_string(i + 1);
      return select + where + ascending(n);
    }
    case kFirst:
      return select + ascending(0);
    case kLast:
      return select + descending(0);
    case kAfter:
    case kBefore: {
      std::string where;
      for (size_t i = 0; i <= equal; ++i) {
        const std::string column =
            i < n ? quoted(l.fields[static_cast<size_t>(key.fields[i])].name) : std::string("xio_seq");
        const char* comparison = i < equal ? " = " : query == kAfter ? " > " : " < ";
        where += (i ? " AND " : " WHERE ") + column + comparison + "?" + std::to_string(i + 1);
      }
      return select + where + (query == kAfter ? ascending(equal + 1) : descending(equal + 1));
    }
    case kAtOrAfter:
      return select + " WHERE (" + key_columns(l, key, "", false) + ") >= (" + parameters(n) + ")" + ascending(n);
    case kCountBefore:
      return "SELECT count(*) FROM " + r.table + " WHERE " + tuple + " < " + values;
    case kCountFrom: {
      const size_t k = n + (order ? 1 : 0);
      std::string upper;
      for (size_t i = k + 1; i <= 2 * k; ++i) upper += (i == k + 1 ? "?" : ", ?") + std::to_string(i);
      return "SELECT count(*) FROM " + r.table + " WHERE " + tuple + " >= " + values + " AND " + tuple + " < (" +
             upper + ")";
    }
    case kQueryCount:
      break;
  }
  return {};
}

// A statement of the engine taken on first use; sql() builds its text only then.
template <class Sql>
db::Statement& prepared(Engine& e, db::Statement*& s, Sql&& sql) {
  if (!s) s = &e.statement(sql());
  return *s;
}

db::Statement& query(Engine& e, RecordState& r, KeyState& k, Query q, size_t equal = 0) {
  std::vector<db::Statement*>& by_equal = k.queries[q];
  if (by_equal.size() <= equal) by_equal.resize(equal + 1);
  return prepared(e, by_equal[equal], [&] { return query_sql(r, *k.key, q, equal); });
}

db::Statement& insert_statement(Engine& e, RecordState& r) {
  return prepared(e, r.insert, [&] {
    return "INSERT INTO " + r.table + "(" + field_list(*r.layout) + ") VALUES(" + parameters(r.layout->fields.size()) +
           ")";
  });
}

std::string assignments(const Layout& layout) {
  std::string s;
  for (size_t i = 0; i < layout.fields.size(); ++i)
    s += (i ? ", " : "") + quoted(layout.fields[i].name) + " = ?" + std::to_string(i + 1);
  return s;
}

void bind_cells(db::Statement& s, const Layout& layout, const std::vector<Cell>& cells) {
  for (size_t i = 0; i < layout.fields.size(); ++i) bind_cell(s, static_cast<int>(i + 1), layout.fields[i], cells[i]);
}

// Reads the row a statement stands on; false when a stored value is not of its field's kind.
bool take_row(db::Statement& s, int first_column, const Layout& layout, std::vector<Cell>& cells) {
  cells.resize(layout.fields.size());
  for (size_t i = 0; i < layout.fields.size(); ++i)
    if (!read_cell(s, first_column + static_cast<int>(i), layout.fields[i], cells[i])) return false;
  return true;
}

// The same for a record's read: only the fields named for its reads, in their order.
bool take_record(db::Statement& s, int first_column, const RecordState& r, std::vector<Cell>& cells) {
  if (r.read_fields.empty()) return take_row(s, first_column, *r.layout, cells);
  cells.resize(r.read_fields.size());
  for (size_t j = 0; j < cells.size(); ++j)
    if (!read_cell(s, first_column + static_cast<int>(j), r.layout->fields[static_cast<size_t>(r.read_fields[j])],
                   cells[j]))
      return false;
  return true;
}

// Binds key values, taken from a record buffer or from a position, and the write order that
// follows them in keys allowing equal values, or only the first `count` of these; answers the
// number of parameters bound.
int bind_key(db::Statement& s, const Layout& layout, const Key& key, const std::vector<Cell>& values, bool buffer,
             std::optional<int64_t> order, int after = 0, size_t count = std::numeric_limits<size_t>::max()) {
  const size_t n = std::min(key.fields.size(), count);
  for (size_t i = 0; i < n; ++i) {
    const size_t field = static_cast<size_t>(key.fields[i]);
    bind_cell(s, after + static_cast<int>(i + 1), layout.fields[field], buffer ? values[field] : values[i]);
  }
  const bool with_order = order && count > key.fields.size();
  if (with_order) s.bind(after + static_cast<int>(n + 1), *order);
  return static_cast<int>(n) + (with_order ? 1 : 0);
}

void hold(Position& position, Position::Kind kind, const Key& key, const std::vector<Cell>& cells, int64_t order) {
  position.kind = kind;
  position.key.resize(key.fields.size());
  for (size_t i = 0; i < key.fields.size(); ++i) position.key[i] = cells[static_cast<size_t>(key.fields[i])];
  position.seq = order;
}

}  // namespace

bool xio::detail::record_exists(Engine& e, RecordState& r, int64_t id) {
  db::Statement& s = prepared(e, r.by_id, [&] { return "SELECT xio_id FROM " + r.table + " WHERE xio_id = ?1"; });
  s.bind(1, id);
  const bool found = s.step();
  s.reset();
  return found;
}

namespace {

// --- Reads --------------------------------------------------------------------------------------

enum class Read { Equal, AtOrAfter, After, First, Next, Previous };

constexpr int kFirstReadAhead = 8;

// Rows a refill reads at most: a long scan takes few queries, each seeking its index anew, while
// the rows held stay about the same size for narrow and wide records.
int most_read_ahead(const RecordState& r) {
  constexpr int kCells = 8192;
  const size_t cells = r.read_fields.empty() ? r.layout->fields.size() : r.read_fields.size();
  return std::clamp(kCells / static_cast<int>(std::max<size_t>(cells, 1)), 128, 1024);
}

// Whether the next read in the direction may take the next record read ahead: none of them has
// changed since, here or in another connection. Inside the transaction the rows were read in no
// other connection can have changed them; outside one, the data version tells, at the price of a
// read transaction of its own (about what a query of one row costs: bench_io's scan shows it).
bool can_serve(Engine& e, const ReadAhead& ahead, bool forward) {
  if (ahead.next >= ahead.count || ahead.forward != forward || ahead.changes != e.changes) return false;
  return ahead.snapshot ? ahead.snapshot == e.db().snapshot() : ahead.data_version == e.data_version();
}

// Takes a fetched record's cells into the buffer. A record read in part empties the other cells
// only when something else filled them since the last such read.
void take_fetched(RecordState& r, std::vector<Cell>& fetched) {
  r.partial = !r.read_fields.empty();
  if (!r.partial) {
    std::swap(r.cells, fetched);
    r.rest_empty = false;
    return;
  }
  if (!r.rest_empty) {
    for (Cell& cell : r.cells) cell = Cell{};
    r.rest_empty = true;
  }
  // Copied, not swapped: a copy reuses the buffer's strings, where a swap moves each string
  // three times.
  for (size_t j = 0; j < fetched.size(); ++j) r.cells[static_cast<size_t>(r.read_fields[j])] = fetched[j];
}

// Takes the next fetched record into the buffer and the key's position onto it.
short serve(Engine& e, OpenFile& f, RecordState& r, KeyState& k, short lock) {
  ReadAhead& ahead = k.ahead;
  Fetched& row = ahead.rows[ahead.next];
  if (!row.whole) {
    ahead.count = 0;
    return XIO_CORRUPT;
  }
  if (lock) {
    if (const short status = acquire_lock(e, f, r.layout->number, row.id)) {
      ahead.count = 0;
      return status;
    }
  }
  ++ahead.next;
  if (ahead.taken >= 0) ++ahead.taken;
  take_fetched(r, row.cells);
  r.current = row.id;
  hold(k.position, Position::On, *k.key, r.cells, row.id);
  return XIO_OK;
}

short read(Engine& e, OpenFile& f, short type, short key_number, short lock, Read how) {
  RecordState* r = f.record(type);
  const Key* key = r ? r->layout->key(key_number) : nullptr;
  if (!key) return XIO_NO_SUCH_FIELD;
  const size_t key_slot = static_cast<size_t>(key - r->layout->keys.data());
  KeyState& k = r->keys[key_slot];
  Position& position = k.position;
  ReadAhead& ahead = k.ahead;
  r->last_key = static_cast<int>(key_slot);
  const bool ordered = !key->unique;  // equal keys are told apart by their write order
  const bool starting = how != Read::Next && how != Read::Previous;  // a scan starts
  const bool stepping = !starting && !lock;
  if (stepping && can_serve(e, ahead, how == Read::Next)) return serve(e, f, *r, k, 0);
  // Rows read ahead and dropped unserved: the reader writes between its reads, and each refill
  // would be dropped again, so it reads one row until its reads follow each other again.
  const bool dropped = ahead.next < ahead.count;
  ahead.count = ahead.next = 0;
  if (starting) {
    ahead.span = ahead.taken > 0 ? std::min(ahead.taken, most_read_ahead(*r)) : 0;
    ahead.taken = 0;
  }
  if (!stepping) ahead.size = 0;

  Query q = kFirst;
  const std::vector<Cell>* values = &r->cells;
  bool buffer = true;
  std::optional<int64_t> order;
  short missing = XIO_END;
  Position::Kind missing_at = Position::End;
  // From a key value on: the first record at or after it.
  auto at_or_after = [&] {
    q = ordered ? kAfter : kAtOrAfter;
    if (ordered) order = 0;
  };
  switch (how) {
    case Read::Equal:
      q = kEqual;
      missing = XIO_NO_RECORD;
      missing_at = Position::Gap;
      break;
    case Read::AtOrAfter:
      at_or_after();
      break;
    case Read::After:
      q = kAfter;
      if (ordered) order = std::numeric_limits<int64_t>::max();
      break;
    case Read::First:
      missing = XIO_EMPTY;
      break;
    case Read::Next:
      values = &position.key;
      buffer = false;
      switch (position.kind) {
        case Position::None:
        case Position::Begin:
          q = kFirst;
          break;
        case Position::End:
          r->current = 0;
          return XIO_END;
        case Position::On:
          q = kAfter;
          if (ordered) order = position.seq;
          break;
        case Position::Gap:
          at_or_after();
          break;
      }
      break;
    case Read::Previous:
      values = &position.key;
      buffer = false;
      missing_at = Position::Begin;
      switch (position.kind) {
        case Position::None:
        case Position::End:
          q = kLast;
          break;
        case Position::Begin:
          r->current = 0;
          return XIO_END;
        case Position::On:
        case Position::Gap:
          q = kBefore;
          if (ordered) order = position.kind == Position::On ? position.seq : 0;
          break;
      }
      break;
  }

  int limit = 1;
  if (stepping && dropped) {
    ahead.taken = -1;
    ahead.size = kFirstReadAhead;
  } else if (stepping) {
    limit = ahead.size ? ahead.size : ahead.span ? ahead.span : kFirstReadAhead;
    ahead.size = std::min(limit * 4, most_read_ahead(*r));
  } else if (starting && !lock && q != kEqual && ahead.span > 1) {
    limit = ahead.span;
    ahead.size = std::min(limit * 4, most_read_ahead(*r));
  }
  std::optional<db::Scope> scope;
  if (lock) scope.emplace(e.db());
  // Read before the query: a commit of another connection after it drops the rows.
  ahead.snapshot = e.db().snapshot();
  if (!ahead.snapshot && limit > 1) ahead.data_version = e.data_version();
  auto fetch = [&](db::Statement& s, int bound) {
    s.bind(bound + 1, limit - static_cast<int>(ahead.count));
    while (s.step()) {
      if (ahead.rows.size() == ahead.count) ahead.rows.emplace_back();
      Fetched& row = ahead.rows[ahead.count++];
      row.id = s.column_int(0);
      row.whole = take_record(s, 1, *r, row.cells);
    }
    s.reset();
  };
  if (q == kAfter || q == kBefore) {
    // The records nearest the position first: those equal to it in all but the last column.
    const size_t columns = key->fields.size() + (ordered ? 1 : 0);
    for (size_t equal = columns; equal-- > 0 && ahead.count < static_cast<size_t>(limit);) {
      db::Statement& s = query(e, *r, k, q, equal);
      fetch(s, bind_key(s, *r->layout, *key, *values, buffer, order, 0, equal + 1));
    }
  } else {
    db::Statement& s = query(e, *r, k, q);
    fetch(s, q == kFirst || q == kLast ? 0 : bind_key(s, *r->layout, *key, *values, buffer, order));
  }
  ahead.forward = how != Read::Previous;
  ahead.changes = e.changes;
  if (ahead.count == 0) {
    r->current = 0;
    if (missing_at == Position::Gap)
      hold(position, Position::Gap, *key, r->cells, 0);
    else
      position.kind = missing_at;
    return missing;
  }
  const short status = serve(e, f, *r, k, lock);
  if (status == XIO_OK && scope) scope->commit();
  return status;
}

short read_call(short file, short type, short key, short lock, Read how) {
  return with_file(file, lock != 0, [&](Engine& e, OpenFile& f) { return read(e, f, type, key, lock, how); });
}

// --- Field values -------------------------------------------------------------------------------

struct Slot {
  const Field* field = nullptr;
  Cell* cell = nullptr;
};

// The buffer cell a field number addresses; record_type 0 takes it from the number. A cell
// located to be changed (put) is no longer known empty.
enum class Use { Get, Put };
inline short locate(OpenFile& f, short record_type, short number, Slot& slot, Use use) {
  if (number < 1 || static_cast<size_t>(number) > f.field_slots.size()) return XIO_NO_SUCH_FIELD;
  const OpenFile::FieldSlot& at = f.field_slots[static_cast<size_t>(number - 1)];
  if (record_type != 0 && record_type != at.layout) return XIO_NO_SUCH_FIELD;
  if (use == Use::Put && at.record) at.record->rest_empty = false;
  slot = {at.field, &(*at.cells)[at.index]};
  return XIO_OK;
}

short put_text(const Field& field, std::string_view text, Cell& cell) {
  if (text.size() > static_cast<size_t>(field.length)) return XIO_BAD_VALUE;
  cell.text.assign(text);
  return XIO_OK;
}

short put_value(const Field& field, const x_value_def& value, Cell& cell) {
  switch (storage_of(field.type)) {
    case Storage::Text: {
      const size_t n = strnlen(value.alpha, sizeof value.alpha);
      if (n == sizeof value.alpha) return XIO_BAD_VALUE;
      const std::string_view text(value.alpha, n);
      // A value record carries the first 82 characters of a longer text: putting those back
      // keeps the rest.
      if (n == static_cast<size_t>(X_ALPHA_LEN) && cell.text.size() > n && cell.text.starts_with(text)) return XIO_OK;
      return put_text(field, text, cell);
    }
    case Storage::Integer: {
      double number = field.type == FieldType::Bool && value.number != 0 && std::isfinite(value.number)
                          ? 1.0
                          : zc_round(value.number);  // whole cents, whole numbers
      if (!fits_integer(field.type, number)) return XIO_BAD_VALUE;
      // An amount beyond the range is not written; one read back from an older file still is.
      if (field.type == FieldType::Currency && !zc_in_range(number)) return XIO_BAD_VALUE;
      cell.number = number;
      return XIO_OK;
    }
    case Storage::Real:
      if (!std::isfinite(value.number)) return XIO_BAD_VALUE;
      cell.number = value.number;
      return XIO_OK;
    case Storage::Date:
      if (!xd_empty_date(value.date) && !xd_valid_date(value.date)) return XIO_BAD_VALUE;
      cell.date = value.date;
      return XIO_OK;
  }
  return XIO_BAD_VALUE;
}

void get_value(const Field& field, const Cell& cell, x_value_def& value) {
  // Cleared by a copy of a cleared record: the compiler makes that a few vector stores, where it
  // clears a record in place with a string instruction slow to start, once a field read.
  static constexpr x_value_def kCleared{};
  std::memcpy(&value, &kCleared, sizeof value);
  switch (storage_of(field.type)) {
    case Storage::Text:
      x_set_alpha(value, cell.text);
      break;
    case Storage::Integer:
    case Storage::Real:
      value.number = cell.number;
      break;
    case Storage::Date:
      value.date = cell.date;
      break;
  }
}

void fill(RecordState& r, bool defaults) {
  r.rest_empty = false;
  for (size_t i = 0; i < r.cells.size(); ++i) r.cells[i] = defaults ? r.layout->fields[i].initial : Cell{};
}

// --- Rollbacks ----------------------------------------------------------------------------------

// After a rollback, records written in the rolled back level are gone and their ids will be
// given again: forget every id held in memory that names no record now.
void forget_vanished(Engine& e) {
  auto gone = [&e](OpenFile& f, int type, int64_t id) {
    RecordState* r = f.record(type);
    return r && id && !record_exists(e, *r, id);
  };
  for (auto& f : e.files) {
    if (!f) continue;
    for (auto& r : f->records)
      if (gone(*f, r.layout->number, r.current)) r.current = 0;
    std::erase_if(f->locks, [&](const auto& lock) { return lock.first > 0 && gone(*f, lock.first, lock.second); });
  }
  for (auto& [handle, saved] : e.saved)
    if (OpenFile* f = e.file(saved.file); f && gone(*f, saved.record_type, saved.current)) saved.current = 0;
}

}  // namespace

// Locks are no part of a transaction: the lock table is made to hold again exactly what the
// open files hold.
void xio::detail::after_rollback(Engine& e) {
  forget_vanished(e);
  restore_locks(e);
  ++e.changes;
}

// --- Buffers ----------------------------------------------------------------------------------

short xio_clr_record(short file, short record_type) {
  return with_file(file, false, [&](Engine&, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r) return XIO_NO_SUCH_FIELD;
    fill(*r, false);
    return XIO_OK;
  });
}

short xio_init_record(short file, short record_type) {
  return with_file(file, false, [&](Engine&, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r) return XIO_NO_SUCH_FIELD;
    fill(*r, true);
    return XIO_OK;
  });
}

short xio_get_field(short file, short record_type, short field, x_value_def* value) {
  return with_file(file, false, [&](Engine&, OpenFile& f) -> short {
    Slot slot;
    if (const short status = locate(f, record_type, field, slot, Use::Get)) return status;
    if (!value) return XIO_BAD_VALUE;
    get_value(*slot.field, *slot.cell, *value);
    return XIO_OK;
  });
}

short xio_put_field(short file, short record_type, short field, const x_value_def* value) {
  return with_file(file, false, [&](Engine&, OpenFile& f) -> short {
    Slot slot;
    if (const short status = locate(f, record_type, field, slot, Use::Put)) return status;
    return value ? put_value(*slot.field, *value, *slot.cell) : XIO_BAD_VALUE;
  });
}

short xio_get_text(short file, short record_type, short field, std::string* text) {
  return with_file(file, false, [&](Engine&, OpenFile& f) -> short {
    Slot slot;
    if (const short status = locate(f, record_type, field, slot, Use::Get)) return status;
    if (!text || storage_of(slot.field->type) != Storage::Text) return XIO_BAD_VALUE;
    *text = slot.cell->text;
    return XIO_OK;
  });
}

short xio_put_text(short file, short record_type, short field, std::string_view text) {
  return with_file(file, false, [&](Engine&, OpenFile& f) -> short {
    Slot slot;
    if (const short status = locate(f, record_type, field, slot, Use::Put)) return status;
    if (storage_of(slot.field->type) != Storage::Text) return XIO_BAD_VALUE;
    return put_text(*slot.field, text, *slot.cell);
  });
}

short xio_move_record(short from_file, short to_file, short record_type) {
  Engine* engine = Engine::get();
  OpenFile* from = engine ? engine->file(from_file) : nullptr;
  if (!from) return XIO_NOT_OPEN;
  return with_file(to_file, false, [&](Engine&, OpenFile& to) -> short {
    RecordState* source = from->record(record_type);
    RecordState* target = to.record(record_type);
    if (!source || !target) return XIO_NO_SUCH_FIELD;
    for (size_t i = 0; i < target->cells.size(); ++i) {
      const Field& field = target->layout->fields[i];
      const int j = source->layout->field_index(field.name);
      const bool same = j >= 0 && source->layout->fields[static_cast<size_t>(j)].type == field.type;
      const Cell& cell = same ? source->cells[static_cast<size_t>(j)] : field.initial;
      if (cell.text.size() > static_cast<size_t>(field.length)) return XIO_BAD_VALUE;
      target->cells[i] = cell;
    }
    target->rest_empty = false;
    return XIO_OK;
  });
}

// --- Reads ------------------------------------------------------------------------------------

short xio_rd_record(short file, short type, short key, short lock) {
  return read_call(file, type, key, lock, Read::Equal);
}
short xio_rd_ge(short file, short type, short key, short lock) {
  return read_call(file, type, key, lock, Read::AtOrAfter);
}
short xio_rd_gt(short file, short type, short key, short lock) { return read_call(file, type, key, lock, Read::After); }
short xio_rd_first(short file, short type, short key, short lock) {
  return read_call(file, type, key, lock, Read::First);
}
short xio_rd_next(short file, short type, short key, short lock) {
  return read_call(file, type, key, lock, Read::Next);
}
short xio_rd_previous(short file, short type, short key, short lock) {
  return read_call(file, type, key, lock, Read::Previous);
}

short xio_find_record(short file, short record_type, short key_number) {
  return with_file(file, false, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    const Key* key = r ? r->layout->key(key_number) : nullptr;
    if (!key) return XIO_NO_SUCH_FIELD;
    db::Statement& s = query(e, *r, r->keys[static_cast<size_t>(key - r->layout->keys.data())], kEqual);
    s.bind(bind_key(s, *r->layout, *key, r->cells, true, std::nullopt) + 1, 1);
    const bool found = s.step();
    s.reset();
    return found ? XIO_OK : XIO_NO_RECORD;
  });
}

// --- Writes and locks -------------------------------------------------------------------------

short xio_wr_record(short file, short record_type) {
  return with_file(file, true, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r) return XIO_NO_SUCH_FIELD;
    if (!f.writable) return XIO_NOT_AUTHORIZED;
    db::Statement& s = insert_statement(e, *r);
    bind_cells(s, *r->layout, r->cells);
    s.run();
    r->current = e.db().last_insert_rowid();
    r->partial = false;
    return XIO_OK;
  });
}

// Rewrites or deletes the record in hand under its lock check, in one write scope; change runs
// the statement on the record's id. The record's lock is released once the change is made.
template <typename Change>
short change_current(short file, short record_type, Change change) {
  return with_file(file, true, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r) return XIO_NO_SUCH_FIELD;
    if (!f.writable) return XIO_NOT_AUTHORIZED;
    if (!r->current) return XIO_NO_RECORD;
    db::Scope scope(e.db());
    if (check_lock(e, f, record_type, r->current)) return XIO_LOCKED;
    change(e, *r);
    if (e.db().changes() == 0) return XIO_NO_RECORD;
    release_lock(e, f, record_type, r->current);
    scope.commit();
    return XIO_OK;
  });
}

short xio_rep_record(short file, short record_type) {
  Engine* engine = Engine::get();
  OpenFile* f = engine ? engine->file(file) : nullptr;
  RecordState* read = f ? f->record(record_type) : nullptr;
  // A record read in part would lose the fields not read.
  if (read && read->current && read->partial) return note(engine, f, XIO_NOT_AUTHORIZED, true);
  return change_current(file, record_type, [](Engine& e, RecordState& r) {
    db::Statement& s = prepared(e, r.update, [&] {
      return "UPDATE " + r.table + " SET " + assignments(*r.layout) + " WHERE xio_id = ?" +
             std::to_string(r.layout->fields.size() + 1);
    });
    bind_cells(s, *r.layout, r.cells);
    s.bind(static_cast<int>(r.layout->fields.size() + 1), r.current);
    s.run();
  });
}

short xio_del_record(short file, short record_type) {
  RecordState* deleted = nullptr;
  const short status = change_current(file, record_type, [&](Engine& e, RecordState& r) {
    // The record's notes and file links go with it (first: the record's statement is the one
    // whose changes tell whether it was there).
    db::Statement& notes = e.statement("DELETE FROM xio_notes WHERE file = ?1 AND type = ?2 AND record = ?3");
    notes.bind(1, e.file(file)->id).bind(2, static_cast<int>(record_type)).bind(3, r.current).run();
    db::Statement& s = prepared(e, r.remove, [&] { return "DELETE FROM " + r.table + " WHERE xio_id = ?1"; });
    s.bind(1, r.current).run();
    deleted = &r;
  });
  if (status == XIO_OK) deleted->current = 0;  // the key positions stay: next and previous go on from the deleted record
  return status;
}

short xio_lock_record(short file, short record_type) {
  return with_file(file, true, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r) return XIO_NO_SUCH_FIELD;
    if (!r->current) return XIO_NO_RECORD;
    db::Scope scope(e.db());
    if (!record_exists(e, *r, r->current)) return XIO_NO_RECORD;
    if (const short status = acquire_lock(e, f, record_type, r->current)) return status;
    scope.commit();
    return XIO_OK;
  });
}

short xio_unlock_record(short file, short record_type) {
  return with_file(file, true, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r) return XIO_NO_SUCH_FIELD;
    release_lock(e, f, record_type, r->current);
    return XIO_OK;
  });
}

// --- Headers ----------------------------------------------------------------------------------

short xio_rd_header(short file, short header, short lock) {
  return with_file(file, lock != 0, [&](Engine& e, OpenFile& f) -> short {
    HeaderState* h = f.header(header);
    if (!h) return XIO_NO_SUCH_FIELD;
    std::optional<db::Scope> scope;
    if (lock) {
      scope.emplace(e.db());
      if (const short status = acquire_lock(e, f, -header, 0)) return status;
    }
    db::Statement& s = prepared(
        e, h->read, [&] { return "SELECT " + field_list(*h->layout) + " FROM " + h->table + " WHERE xio_id = 1"; });
    const bool found = s.step() && take_row(s, 0, *h->layout, h->scratch);
    s.reset();
    if (!found) return XIO_CORRUPT;  // a header row exists from the file's creation on
    if (scope) scope->commit();
    std::swap(h->cells, h->scratch);
    return XIO_OK;
  });
}

short xio_rd_header_waiting(short file, short header) {
  short status = XIO_OK;
  db::wait_for_others([&](std::chrono::milliseconds slice) {
    status = xio_rd_header(file, header, 1);
    if (status != XIO_LOCKED) return true;
    std::this_thread::sleep_for(slice);
    return false;
  });
  return status;
}

short xio_wr_header(short file, short header) {
  return with_file(file, true, [&](Engine& e, OpenFile& f) -> short {
    HeaderState* h = f.header(header);
    if (!h) return XIO_NO_SUCH_FIELD;
    if (!f.writable) return XIO_NOT_AUTHORIZED;
    db::Scope scope(e.db());
    if (check_lock(e, f, -header, 0)) return XIO_LOCKED;
    db::Statement& s = prepared(
        e, h->write, [&] { return "UPDATE " + h->table + " SET " + assignments(*h->layout) + " WHERE xio_id = 1"; });
    bind_cells(s, *h->layout, h->cells);
    s.run();
    if (e.db().changes() == 0) return XIO_CORRUPT;
    release_lock(e, f, -header, 0);
    scope.commit();
    return XIO_OK;
  });
}

short xio_free_header(short file, short header) {
  return with_file(file, false, [&](Engine& e, OpenFile& f) -> short {
    if (!f.header(header)) return XIO_NO_SUCH_FIELD;
    db::Writing outside_reads(e.db());
    release_lock(e, f, -header, 0);
    return XIO_OK;
  });
}

// --- Positions --------------------------------------------------------------------------------

short xio_save_record(short file, short record_type) {
  short handle = 0;
  with_file(file, false, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r) return XIO_NO_SUCH_FIELD;
    SavedRecord saved{f.number, record_type, r->cells, r->current, r->last_key, {}, r->partial};
    for (const auto& k : r->keys) saved.positions.push_back(k.position);
    do {
      handle = e.last_handle = static_cast<short>(e.last_handle == 32767 ? 1 : e.last_handle + 1);
    } while (e.saved.count(handle));
    e.saved.emplace(handle, std::move(saved));
    return XIO_OK;
  });
  return handle;
}

short xio_restore_record(short file, short handle, short reposition, short lock) {
  return with_file(file, lock != 0, [&](Engine& e, OpenFile& f) -> short {
    const auto it = e.saved.find(handle);
    if (it == e.saved.end() || it->second.file != f.number) return XIO_NO_SAVED_RECORD;
    const SavedRecord& saved = it->second;
    RecordState* r = f.record(saved.record_type);
    if (lock) {
      if (!saved.current) return XIO_NO_RECORD;
      db::Scope scope(e.db());
      if (!record_exists(e, *r, saved.current)) return XIO_NO_RECORD;
      if (const short status = acquire_lock(e, f, saved.record_type, saved.current)) return status;
      scope.commit();
    }
    r->cells = saved.cells;
    r->rest_empty = false;
    r->current = saved.current;
    r->partial = saved.partial;
    if (reposition) {
      r->last_key = saved.last_key;
      for (size_t k = 0; k < r->keys.size(); ++k) {
        r->keys[k].position = saved.positions[k];
        r->keys[k].ahead.count = 0;
      }
    }
    return XIO_OK;
  });
}

short xio_unsave_record(short file, short handle) {
  return with_file(file, false, [&](Engine& e, OpenFile& f) -> short {
    const auto it = e.saved.find(handle);
    if (it == e.saved.end() || it->second.file != f.number) return XIO_NO_SAVED_RECORD;
    e.saved.erase(it);
    return XIO_OK;
  });
}

namespace {

// The write order a position stands at in a key allowing equal values (a gap stands before
// every record of its values).
std::optional<int64_t> order_of(const Key& key, const Position& p) {
  if (key.unique) return std::nullopt;
  return p.kind == Position::On ? p.seq : 0;
}

int64_t count_result(db::Statement& s) {
  s.step();
  const int64_t n = s.column_int(0);
  s.reset();
  return n;
}

// Records between two positions of a key: those at or after `from` and before `to` (0 when `to`
// is not after `from`).
int64_t count_from(Engine& e, RecordState& r, KeyState& k, const Position& from, const Position& to) {
  db::Statement& s = query(e, r, k, kCountFrom);
  const int bound = bind_key(s, *r.layout, *k.key, from.key, false, order_of(*k.key, from));
  bind_key(s, *r.layout, *k.key, to.key, false, order_of(*k.key, to), bound);
  return count_result(s);
}

}  // namespace

short xio_get_relative_position(short file, short record_type) {
  short percent = 0;
  with_file(file, false, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r) return XIO_NO_SUCH_FIELD;
    KeyState& k = r->keys[static_cast<size_t>(r->last_key)];
    const Position& p = k.position;
    if (p.kind == Position::End) percent = 100;
    if (p.kind != Position::On && p.kind != Position::Gap) return XIO_OK;
    // Counting the records before the position and in the file grows with the file: it is done
    // once a key, and once more each time the records passed since add up to the file's count.
    // In between only the records between the last position asked about and this one are
    // counted, about as many as the reader read meanwhile.
    PassedRecords& memo = r->passed;
    const bool on = p.kind == Position::On;
    if (memo.key != r->last_key || memo.moved > memo.total) {
      db::Statement& total = prepared(e, r->count, [&] { return "SELECT count(*) FROM " + r->table; });
      memo.total = count_result(total);
      db::Statement& before = query(e, *r, k, kCountBefore);
      bind_key(before, *r->layout, *k.key, p.key, false, order_of(*k.key, p));
      memo.passed = count_result(before) + (on ? 1 : 0);
      memo.moved = 0;
      memo.key = r->last_key;
    } else {
      const int64_t forward = count_from(e, *r, k, memo.at, p) - count_from(e, *r, k, p, memo.at);
      const int64_t step = forward + (on ? 1 : 0) - (memo.at.kind == Position::On ? 1 : 0);
      memo.passed = std::max<int64_t>(0, memo.passed + step);
      memo.moved += std::abs(step);
    }
    memo.at = p;
    percent = memo.total ? static_cast<short>(std::min<int64_t>(100, memo.passed * 100 / memo.total)) : 0;
    return XIO_OK;
  });
  return percent;
}

short xio_read_fields(short file, short record_type, const short* fields, short count) {
  return with_file(file, false, [&](Engine&, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r || count < 0 || (count > 0 && !fields)) return XIO_NO_SUCH_FIELD;
    std::vector<int> chosen;
    for (short n = 0; n < count; ++n) {
      const auto ref = f.dict->field(fields[n]);
      if (ref.layout != r->layout) return XIO_NO_SUCH_FIELD;
      chosen.push_back(ref.index);
    }
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    r->named_fields = chosen;
    if (count > 0)
      for (const Key& key : r->layout->keys) chosen.insert(chosen.end(), key.fields.begin(), key.fields.end());
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    if (chosen == r->read_fields) return XIO_OK;
    r->read_fields = std::move(chosen);
    r->rest_empty = false;
    // The reads' statements name the columns: taken again (the engine keeps each text prepared).
    for (KeyState& k : r->keys) {
      k.queries = {};
      k.ahead.count = k.ahead.next = 0;
    }
    return XIO_OK;
  });
}

short xio_count_key(short file, short record_type, short key_number, short fields, long* count) {
  return with_file(file, false, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    const Key* key = r ? r->layout->key(key_number) : nullptr;
    if (!key || !count || fields < 0) return XIO_NO_SUCH_FIELD;
    const size_t n = fields == 0 ? key->fields.size() : std::min(key->fields.size(), static_cast<size_t>(fields));
    std::string sql = "SELECT count(*) FROM " + r->table;
    for (size_t i = 0; i < n; ++i)
      sql += (i ? " AND " : " WHERE ") + quoted(r->layout->fields[static_cast<size_t>(key->fields[i])].name) + " = ?" +
             std::to_string(i + 1);
    db::Statement& s = e.statement(sql);
    for (size_t i = 0; i < n; ++i) {
      const size_t field = static_cast<size_t>(key->fields[i]);
      bind_cell(s, static_cast<int>(i + 1), r->layout->fields[field], r->cells[field]);
    }
    *count = static_cast<long>(count_result(s));
    return XIO_OK;
  });
}

// --- Transactions -----------------------------------------------------------------------------

short xio_start_transaction() {
  Engine* e = Engine::get();
  if (!e) return XIO_NO_DRIVE;
  if (e->db().depth() > 0) return note(e, nullptr, XIO_RETRY, true);
  try {
    e->begin_data();
  } catch (const db::Error& error) {
    return note(e, nullptr, xio_status_of(error, true), true);
  }
  return note(e, nullptr, XIO_OK, true);
}

namespace {

// Ends the data-file transaction; a commit that fails rolls it back. Answers the status.
short end_transaction(bool keep) {
  Engine* e = Engine::get();
  if (!e || e->tx() != Engine::Tx::Data) return XIO_ERROR;
  // After a failure the database may have undone the transaction already: nothing to commit.
  const bool undone = !e->db().in_transaction();
  try {
    e->end_data(keep && !undone);
  } catch (const db::Error& error) {
    return note(e, nullptr, status_of(error, true), true);
  }
  return note(e, nullptr, keep && undone ? XIO_ERROR : XIO_OK, true);
}

}  // namespace

short xio_commit_transaction() { return end_transaction(true); }

short xio_rollback_transaction() { return end_transaction(false); }

short xio_start_reads() {
  Engine* e = Engine::get();
  if (!e) return XIO_NO_DRIVE;
  try {
    e->begin_reads();
  } catch (const db::Error& error) {
    return note(e, nullptr, status_of(error, false), false);
  }
  return XIO_OK;
}

short xio_end_reads() {
  if (Engine* e = Engine::get()) e->end_reads();
  return XIO_OK;
}

// A write group is no write of its own: it is not refused after a failure undid the transaction
// (its end is how the group ends then) and changes nothing a read-ahead holds.
short xio_start_writes(short file) {
  return with_file(file, false, [](Engine& e, OpenFile&) -> short {
    // Inside a level of other code (a data-file transaction) the group does nothing.
    if (e.tx() == Engine::Tx::Writes || e.db().depth() == 0) e.begin_writes();
    return XIO_OK;
  });
}

short xio_end_writes(short file) {
  return with_file(file, false, [](Engine& e, OpenFile&) -> short {
    if (e.tx() == Engine::Tx::Writes) e.end_writes();
    return XIO_OK;
  });
}
