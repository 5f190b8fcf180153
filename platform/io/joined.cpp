// Joined reads (joined.h): the range read in batches of rows, each by one statement that goes on
// from the row the reads stand on; a batch serves while nothing has changed.
#include "platform/io/joined.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/io/engine.h"

namespace xio::detail {

struct JoinedRead {
  // What the statements were made for; a join of other types, keys or set reads makes them again.
  int item_type = 0, key = 0, item_key = 0, fields = 0;
  std::vector<int> record_fields, item_fields;  // the fields the rows hold (joined_fields)
  db::Statement* from_start = nullptr;          // the range's records joined to their items
  db::Statement* after_record = nullptr;        // the same after a record; null when the
                                                // range is one record
  db::Statement* items_after = nullptr;         // a record's items after one of them; null when
                                                // a record has one item at most
  std::vector<Cell> range;                      // the values of the key's first `fields` fields

  static constexpr size_t kStanding = std::numeric_limits<size_t>::max();
  // A batch's rows hold only the fields read.
  struct Record {
    int64_t id = 0, seq = 0;
    std::vector<Cell> cells;
    bool whole = false;
  };
  struct Row {
    size_t record = 0;          // into records; kStanding for the record the reads stand on
    int64_t item = 0, seq = 0;  // the item's id and write order; id 0 for a record without items
    std::vector<Cell> cells;
    bool whole = false;
  };
  // Filled up to the counts; kept beyond them so that the next batches reuse their cells.
  std::vector<Record> records;
  std::vector<Row> rows;
  size_t record_count = 0, row_count = 0, next = 0;
  int size = 0;              // rows the next batch asks for
  bool last = false;         // the batch ends the range
  bool stale = false;        // a row was refused: read again at the next read
  uint64_t changes = 0;      // Engine::changes when read
  uint64_t snapshot = 0;     // the transaction read in, 0 for none
  int64_t data_version = 0;  // when read outside a transaction

  // The row the reads stand on: its record (id 0 before the first read) and item (id 0: none).
  int64_t at = 0, at_seq = 0, at_item = 0, at_item_seq = 0;
  std::vector<Cell> at_key;       // the record's key values
  std::vector<Cell> at_item_key;  // the item key's values past the record's
};

}  // namespace xio::detail

using namespace xio;
using namespace xio::detail;

namespace {

constexpr int kFirstBatch = 64;
constexpr int kMostBatch = 256;

std::string column(const RecordState& r, const char* alias, int field) {
  return std::string(alias) + "." + quoted(r.layout->fields[static_cast<size_t>(field)].name);
}

// The fields a joined read of the type fills: those named for its set reads with the fields of
// the key it is joined by (not every key's, as a read by key), or every field (empty).
std::vector<int> joined_fields(const RecordState& r, const Key& key) {
  if (r.named_fields.empty()) return {};
  std::vector<int> fields = r.named_fields;
  fields.insert(fields.end(), key.fields.begin(), key.fields.end());
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  return fields;
}

// Their columns, after the id and write order.
std::string read_columns(const RecordState& r, const std::vector<int>& fields, const char* alias) {
  std::string s = std::string(alias) + ".xio_id, " + alias + ".xio_seq";
  if (fields.empty())
    for (size_t i = 0; i < r.layout->fields.size(); ++i) s += ", " + column(r, alias, static_cast<int>(i));
  else
    for (int i : fields) s += ", " + column(r, alias, i);
  return s;
}

std::string parameters(int& parameter, size_t count) {
  std::string s;
  for (size_t n = 0; n < count; ++n) s += (n ? ", ?" : "?") + std::to_string(++parameter);
  return s;
}

// The key's columns from the field `from` on; the write order ends a key that allows equal values.
std::string key_tuple(const RecordState& r, const char* alias, const Key& key, size_t from) {
  std::string s;
  for (size_t n = from; n < key.fields.size(); ++n) s += (s.empty() ? "" : ", ") + column(r, alias, key.fields[n]);
  if (!key.unique) s += (s.empty() ? "" : ", ") + std::string(alias) + ".xio_seq";
  return s;
}

size_t tuple_size(const Key& key, size_t from) { return key.fields.size() - from + (key.unique ? 0 : 1); }

// The range's records in the key's order, each with its items in the item key's order (each
// key's index gives the order: no sort); after a record: the records after its key.
std::string records_sql(const RecordState& r, const Key& key, int fields, const RecordState& items, const Key& item_key,
                        const JoinedRead& j, bool after_record) {
  std::string sql = "SELECT " + read_columns(r, j.record_fields, "r") + ", " + read_columns(items, j.item_fields, "i") +
                    " FROM " + r.table + " AS r LEFT JOIN " + items.table + " AS i ON ";
  for (size_t n = 0; n < key.fields.size(); ++n)
    sql += (n ? " AND " : "") + column(items, "i", item_key.fields[n]) + " = " + column(r, "r", key.fields[n]);
  std::string where;
  int parameter = 0;
  for (int n = 0; n < fields; ++n)
    where +=
        (n ? " AND " : "") + column(r, "r", key.fields[static_cast<size_t>(n)]) + " = ?" + std::to_string(++parameter);
  // Past the range's fields, so that the index takes the bound too.
  const std::string after = key_tuple(r, "r", key, static_cast<size_t>(fields));
  if (after_record)
    where += (where.empty() ? "" : " AND ") +
             ("(" + after + ") > (" + parameters(parameter, tuple_size(key, static_cast<size_t>(fields))) + ")");
  std::string order = key_tuple(r, "r", key, 0) + ", r.xio_id";
  const std::string item_order = key_tuple(items, "i", item_key, key.fields.size());
  if (!item_order.empty()) order += ", " + item_order;
  return sql + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + order + " LIMIT ?" +
         std::to_string(parameter + 1);
}

// A record's items (by the record's key values) after one of them, in the item key's order.
std::string items_sql(const RecordState& items, const Key& item_key, const std::vector<int>& fields, size_t joined) {
  std::string where;
  int parameter = 0;
  for (size_t n = 0; n < joined; ++n)
    where += (n ? " AND " : "") + column(items, "i", item_key.fields[n]) + " = ?" + std::to_string(++parameter);
  const std::string tuple = key_tuple(items, "i", item_key, joined);
  where += " AND (" + tuple + ") > (" + parameters(parameter, tuple_size(item_key, joined)) + ")";
  return "SELECT " + read_columns(items, fields, "i") + " FROM " + items.table + " AS i WHERE " + where + " ORDER BY " +
         tuple + " LIMIT ?" + std::to_string(parameter + 1);
}

// The fields a row holds (joined_fields when the range began).
size_t field_count(const RecordState& r, const std::vector<int>& fields) {
  return fields.empty() ? r.layout->fields.size() : fields.size();
}

// A row's fields from first_column on; false when a stored value is not of its field's kind.
bool take_columns(db::Statement& s, int first_column, const RecordState& r, const std::vector<int>& fields,
                  std::vector<Cell>& cells) {
  cells.resize(field_count(r, fields));
  for (size_t n = 0; n < cells.size(); ++n) {
    const size_t field = fields.empty() ? n : static_cast<size_t>(fields[n]);
    if (!read_cell(s, first_column + static_cast<int>(n), r.layout->fields[field], cells[n])) return false;
  }
  return true;
}

// A row's fields into the type's buffer, the others empty.
void fill_buffer(RecordState& r, const std::vector<int>& fields, std::vector<Cell>& cells) {
  r.partial = !fields.empty();
  r.rest_empty = false;  // the engine's next read of named fields empties the rest itself
  if (fields.empty()) {
    std::swap(r.cells, cells);
    return;
  }
  size_t next = 0;  // into fields
  for (size_t i = 0; i < r.cells.size(); ++i) {
    Cell& cell = r.cells[i];
    if (next < fields.size() && static_cast<size_t>(fields[next]) == i) {
      std::swap(cell, cells[next++]);
    } else {
      cell.text.clear();
      cell.number = 0;
      cell.date = {};
    }
  }
}

JoinedRead::Row& add_row(JoinedRead& j) {
  if (j.rows.size() == j.row_count) j.rows.emplace_back();
  return j.rows[j.row_count++];
}

// The next batch, from the row the reads stand on: the items of its record after its item, or
// when there are none, the records after it (the range's first when there is none).
void read_batch(Engine& e, RecordState& r, RecordState& items, JoinedRead& j) {
  const Key& key = *r.layout->key(j.key);
  const Key& item_key = *items.layout->key(j.item_key);
  const int limit = j.size;
  j.size = std::min(j.size * 4, kMostBatch);
  j.record_count = j.row_count = j.next = 0;
  j.stale = j.last = false;
  // Read before the queries: a commit of another connection after them makes the rows stale.
  j.snapshot = e.db().snapshot();
  if (!j.snapshot) j.data_version = e.data_version();
  // Binds the values of the key's fields from..to; values[0] is that of the field `first`.
  const auto bind = [&](db::Statement& s, int parameter, const RecordState& type, const Key& by, size_t from, size_t to,
                        const std::vector<Cell>& values, size_t first) {
    for (size_t n = from; n < to; ++n)
      bind_cell(s, ++parameter, type.layout->fields[static_cast<size_t>(by.fields[n])], values[n - first]);
    return parameter;
  };
  if (j.at_item && j.items_after) {
    db::Statement& s = *j.items_after;
    int parameter = bind(s, 0, r, key, 0, key.fields.size(), j.at_key, 0);
    parameter = bind(s, parameter, items, item_key, key.fields.size(), item_key.fields.size(), j.at_item_key,
                     key.fields.size());
    if (!item_key.unique) s.bind(++parameter, j.at_item_seq);
    s.bind(parameter + 1, limit);
    while (s.step()) {
      JoinedRead::Row& row = add_row(j);
      row.record = JoinedRead::kStanding;
      row.item = s.column_int(0);
      row.seq = s.column_int(1);
      row.whole = take_columns(s, 2, items, j.item_fields, row.cells);
    }
    s.reset();
  }
  if (j.row_count == 0 && j.at && !j.after_record) {
    j.last = true;  // the range is one record
  } else if (j.row_count == 0) {
    db::Statement& s = j.at ? *j.after_record : *j.from_start;
    int parameter = bind(s, 0, r, key, 0, j.range.size(), j.range, 0);
    if (j.at) {
      parameter = bind(s, parameter, r, key, j.range.size(), key.fields.size(), j.at_key, 0);
      if (!key.unique) s.bind(++parameter, j.at_seq);
    }
    s.bind(parameter + 1, limit);
    const int item_column = 2 + static_cast<int>(field_count(r, j.record_fields));
    while (s.step()) {
      const int64_t id = s.column_int(0);
      if (j.record_count == 0 || j.records[j.record_count - 1].id != id) {
        if (j.records.size() == j.record_count) j.records.emplace_back();
        JoinedRead::Record& record = j.records[j.record_count++];
        record.id = id;
        record.seq = s.column_int(1);
        record.whole = take_columns(s, 2, r, j.record_fields, record.cells);
      }
      JoinedRead::Row& row = add_row(j);
      row.record = j.record_count - 1;
      row.item = s.column_null(item_column) ? 0 : s.column_int(item_column);
      row.seq = row.item ? s.column_int(item_column + 1) : 0;
      row.whole = row.item == 0 || take_columns(s, item_column + 2, items, j.item_fields, row.cells);
    }
    s.reset();
    j.last = j.row_count < static_cast<size_t>(limit);
  }
  j.changes = e.changes;
}

// Gives the next row: the record into its buffer when the reads move to it, the item into its.
short serve(RecordState& r, RecordState& items, JoinedRead& j, xio_joined_read* read) {
  JoinedRead::Row& row = j.rows[j.next];
  JoinedRead::Record* record = row.record == JoinedRead::kStanding ? nullptr : &j.records[row.record];
  const bool another = record && record->id != j.at;
  const bool record_refused = another && !record->whole;
  if (record_refused || !row.whole) {
    j.stale = true;
    if (read) *read = {static_cast<short>(record_refused), static_cast<short>(!record_refused)};
    return XIO_CORRUPT;
  }
  ++j.next;
  if (another) {
    const Key& key = *r.layout->key(j.key);
    fill_buffer(r, j.record_fields, record->cells);
    r.current = j.at = record->id;
    j.at_seq = record->seq;
    j.at_key.resize(key.fields.size());
    for (size_t n = 0; n < key.fields.size(); ++n) j.at_key[n] = r.cells[static_cast<size_t>(key.fields[n])];
  }
  j.at_item = row.item;
  if (row.item) {
    const Key& item_key = *items.layout->key(j.item_key);
    const size_t joined = r.layout->key(j.key)->fields.size();
    fill_buffer(items, j.item_fields, row.cells);
    items.current = row.item;
    j.at_item_seq = row.seq;
    j.at_item_key.resize(item_key.fields.size() - joined);
    for (size_t n = joined; n < item_key.fields.size(); ++n)
      j.at_item_key[n - joined] = items.cells[static_cast<size_t>(item_key.fields[n])];
  } else {
    std::fill(items.cells.begin(), items.cells.end(), Cell{});
    items.rest_empty = false;
    items.current = 0;
  }
  if (read) *read = {static_cast<short>(another), static_cast<short>(row.item != 0)};
  return XIO_OK;
}

// Whether the rows read are still what a read would give (the read-ahead's rule, engine.h).
bool fresh(Engine& e, const JoinedRead& j) {
  if (j.stale || j.changes != e.changes) return false;
  return j.snapshot ? j.snapshot == e.db().snapshot() : j.data_version == e.data_version();
}

}  // namespace

short xio_join_first(short file, short record_type, short key_number, short fields, short item_type, short item_key,
                     xio_joined_read* read) {
  return with_file(file, false, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    RecordState* items = item_type == record_type ? nullptr : f.record(item_type);
    const Key* key = r ? r->layout->key(key_number) : nullptr;
    const Key* by = items ? items->layout->key(item_key) : nullptr;
    // A refused read ends the range read before: the next reads give no row of it.
    const auto refuse = [&] {
      if (r && r->joined) r->joined->from_start = nullptr;
      return XIO_NO_SUCH_FIELD;
    };
    if (!key || !by || fields < 0 || static_cast<size_t>(fields) > key->fields.size() ||
        by->fields.size() < key->fields.size())
      return refuse();
    for (size_t n = 0; n < key->fields.size(); ++n)
      if (storage_of(r->layout->fields[static_cast<size_t>(key->fields[n])].type) !=
          storage_of(items->layout->fields[static_cast<size_t>(by->fields[n])].type))
        return refuse();
    if (!r->joined) r->joined = std::make_shared<JoinedRead>();
    JoinedRead& j = *r->joined;
    std::vector<int> record_fields = joined_fields(*r, *key), item_fields = joined_fields(*items, *by);
    if (!j.from_start || j.item_type != item_type || j.key != key_number || j.item_key != item_key ||
        j.fields != fields || j.record_fields != record_fields || j.item_fields != item_fields) {
      j.item_type = item_type;
      j.key = key_number;
      j.item_key = item_key;
      j.fields = fields;
      j.record_fields = std::move(record_fields);
      j.item_fields = std::move(item_fields);
      j.from_start = &e.statement(records_sql(*r, *key, fields, *items, *by, j, false));
      const bool one_record = key->unique && static_cast<size_t>(fields) == key->fields.size();
      j.after_record = one_record ? nullptr : &e.statement(records_sql(*r, *key, fields, *items, *by, j, true));
      const bool one_item = by->unique && by->fields.size() == key->fields.size();
      j.items_after = one_item ? nullptr : &e.statement(items_sql(*items, *by, j.item_fields, key->fields.size()));
    }
    j.range.resize(static_cast<size_t>(fields));
    for (size_t n = 0; n < j.range.size(); ++n) j.range[n] = r->cells[static_cast<size_t>(key->fields[n])];
    j.at = j.at_item = 0;
    j.size = kFirstBatch;
    read_batch(e, *r, *items, j);
    if (j.row_count == 0) return XIO_EMPTY;
    return serve(*r, *items, j, read);
  });
}

short xio_join_next(short file, short record_type, xio_joined_read* read) {
  return with_file(file, false, [&](Engine& e, OpenFile& f) -> short {
    RecordState* r = f.record(record_type);
    if (!r) return XIO_NO_SUCH_FIELD;
    if (!r->joined || !r->joined->from_start) return XIO_END;
    JoinedRead& j = *r->joined;
    RecordState& items = *f.record(j.item_type);
    if (!fresh(e, j)) {
      j.row_count = j.next = 0;  // read again from the row the reads stand on
      j.last = false;
    }
    if (j.next == j.row_count) {
      if (j.last) return XIO_END;
      read_batch(e, *r, items, j);
      if (j.row_count == 0) return XIO_END;
    }
    return serve(*r, items, j, read);
  });
}
