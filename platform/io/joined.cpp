// Joined reads (joined.h): one statement a range, its rows served while nothing has changed.
#include "platform/io/joined.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/io/engine.h"

namespace xio::detail {

struct JoinedRead {
  // What the statements were made for; a join of other types, keys or set reads makes them again.
  int item_type = 0, key = 0, item_key = 0, fields = 0;
  std::vector<int> record_fields, item_fields;
  db::Statement* from_start = nullptr;   // the range
  db::Statement* from_record = nullptr;  // the range from a record's key on
  std::vector<Cell> range;               // the values of the key's first `fields` fields

  struct Record {
    int64_t id = 0, seq = 0;
    std::vector<Cell> cells;
    bool whole = false;
  };
  struct Row {
    size_t record = 0;  // into records
    int64_t item = 0;   // the item's id, 0 for a record without items
    std::vector<Cell> cells;
    bool whole = false;
  };
  // Filled up to the counts; kept beyond them so that the next range reuses their cells.
  std::vector<Record> records;
  std::vector<Row> rows;
  size_t record_count = 0, row_count = 0, next = 0;
  bool stale = false;        // a row was refused: read again at the next read
  uint64_t changes = 0;      // Engine::changes when read
  uint64_t snapshot = 0;     // the transaction read in, 0 for none
  int64_t data_version = 0;  // when read outside a transaction

  // The record the reads stand on (id 0 before the first) and its items given.
  int64_t at = 0, at_seq = 0;
  std::vector<Cell> at_key;
  std::vector<int64_t> given;
};

}  // namespace xio::detail

using namespace xio;
using namespace xio::detail;

namespace {

std::string column(const RecordState& r, const char* alias, int field) {
  return std::string(alias) + "." + quoted(r.layout->fields[static_cast<size_t>(field)].name);
}

// The columns a read of the type fills (take_record's order), after its id and write order.
std::string read_columns(const RecordState& r, const char* alias) {
  std::string s = std::string(alias) + ".xio_id, " + alias + ".xio_seq";
  if (r.read_fields.empty())
    for (size_t i = 0; i < r.layout->fields.size(); ++i) s += ", " + column(r, alias, static_cast<int>(i));
  else
    for (int i : r.read_fields) s += ", " + column(r, alias, i);
  return s;
}

int read_column_count(const RecordState& r) {
  return 2 + static_cast<int>(r.read_fields.empty() ? r.layout->fields.size() : r.read_fields.size());
}

// The range's records in the key's order, each with its items in the item key's order (the index
// of each key gives the order: no sort). From a record on: the records at or after its key.
std::string joined_sql(const RecordState& r, const Key& key, int fields, const RecordState& items,
                       const Key& item_key, bool from_record) {
  std::string sql = "SELECT " + read_columns(r, "r") + ", " + read_columns(items, "i") + " FROM " + r.table +
                    " AS r LEFT JOIN " + items.table + " AS i ON ";
  for (size_t n = 0; n < key.fields.size(); ++n)
    sql += (n ? " AND " : "") + column(items, "i", item_key.fields[n]) + " = " + column(r, "r", key.fields[n]);
  std::string where, tuple, values;
  int parameter = 0;
  for (int n = 0; n < fields; ++n)
    where += (n ? " AND " : "") + column(r, "r", key.fields[static_cast<size_t>(n)]) + " = ?" +
             std::to_string(++parameter);
  for (int f : key.fields) tuple += (tuple.empty() ? "" : ", ") + column(r, "r", f);
  if (!key.unique) tuple += ", r.xio_seq";
  if (from_record) {
    const size_t bound = key.fields.size() + (key.unique ? 0 : 1);
    for (size_t n = 0; n < bound; ++n) values += (n ? ", ?" : "?") + std::to_string(++parameter);
    where += (where.empty() ? "" : " AND ") + ("(" + tuple + ") >= (" + values + ")");
  }
  std::string order = tuple + ", r.xio_id";
  for (size_t n = key.fields.size(); n < item_key.fields.size(); ++n) order += ", " + column(items, "i", item_key.fields[n]);
  if (!item_key.unique) order += ", i.xio_seq";
  return sql + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + order;
}

// Runs the range's statement to its end: from the start, or from the record the reads stand on,
// leaving out what was given of it.
void read_range(Engine& e, RecordState& r, RecordState& items, JoinedRead& j, bool from_record) {
  const Key& key = *r.layout->key(j.key);
  j.record_count = j.row_count = j.next = 0;
  j.stale = false;
  // Read before the query: a commit of another connection after it makes the rows stale.
  j.snapshot = e.db().snapshot();
  if (!j.snapshot) j.data_version = e.data_version();
  db::Statement& s = from_record ? *j.from_record : *j.from_start;
  int parameter = 0;
  for (size_t n = 0; n < j.range.size(); ++n)
    bind_cell(s, ++parameter, r.layout->fields[static_cast<size_t>(key.fields[n])], j.range[n]);
  if (from_record) {
    for (size_t n = 0; n < key.fields.size(); ++n)
      bind_cell(s, ++parameter, r.layout->fields[static_cast<size_t>(key.fields[n])], j.at_key[n]);
    if (!key.unique) s.bind(++parameter, j.at_seq);
  }
  const int item_column = read_column_count(r);
  while (s.step()) {
    const int64_t id = s.column_int(0);
    const int64_t item = s.column_null(item_column) ? 0 : s.column_int(item_column);
    if (from_record && id == j.at &&
        (item == 0 || std::find(j.given.begin(), j.given.end(), item) != j.given.end()))
      continue;
    if (j.record_count == 0 || j.records[j.record_count - 1].id != id) {
      if (j.records.size() == j.record_count) j.records.emplace_back();
      JoinedRead::Record& record = j.records[j.record_count++];
      record.id = id;
      record.seq = s.column_int(1);
      record.whole = take_record(s, 2, r, record.cells);
    }
    if (j.rows.size() == j.row_count) j.rows.emplace_back();
    JoinedRead::Row& row = j.rows[j.row_count++];
    row.record = j.record_count - 1;
    row.item = item;
    row.whole = item == 0 || take_record(s, item_column + 2, items, row.cells);
  }
  s.reset();
  j.changes = e.changes;
}

// Gives the next row: the record into its buffer when the reads move to it, the item into its.
short serve(RecordState& r, RecordState& items, JoinedRead& j, xio_joined_read* read) {
  if (j.next >= j.row_count) return XIO_END;
  JoinedRead::Row& row = j.rows[j.next];
  JoinedRead::Record& record = j.records[row.record];
  if (!record.whole || !row.whole) {
    j.stale = true;
    return XIO_CORRUPT;
  }
  ++j.next;
  const bool another = record.id != j.at;
  if (another) {
    const Key& key = *r.layout->key(j.key);
    j.at = record.id;
    j.at_seq = record.seq;
    j.at_key.resize(key.fields.size());
    for (size_t n = 0; n < key.fields.size(); ++n) j.at_key[n] = record.cells[static_cast<size_t>(key.fields[n])];
    j.given.clear();
    std::swap(r.cells, record.cells);
    r.current = record.id;
    r.partial = !r.read_fields.empty();
  }
  if (row.item) {
    std::swap(items.cells, row.cells);
    items.current = row.item;
    items.partial = !items.read_fields.empty();
    j.given.push_back(row.item);
  } else {
    std::fill(items.cells.begin(), items.cells.end(), Cell{});
    items.current = 0;
  }
  if (read) *read = {static_cast<short>(another), static_cast<short>(row.item != 0)};
  return XIO_OK;
}

// Whether the rows read are still what a read would give (the read-ahead's rule, engine.h).
bool fresh(Engine& e, const JoinedRead& j) {
  if (j.changes != e.changes) return false;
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
    if (!key || !by || fields < 0 || static_cast<size_t>(fields) > key->fields.size() ||
        by->fields.size() < key->fields.size())
      return XIO_NO_SUCH_FIELD;
    for (size_t n = 0; n < key->fields.size(); ++n)
      if (storage_of(r->layout->fields[static_cast<size_t>(key->fields[n])].type) !=
          storage_of(items->layout->fields[static_cast<size_t>(by->fields[n])].type))
        return XIO_NO_SUCH_FIELD;
    if (!r->joined) r->joined = std::make_shared<JoinedRead>();
    JoinedRead& j = *r->joined;
    if (!j.from_start || j.item_type != item_type || j.key != key_number || j.item_key != item_key ||
        j.fields != fields || j.record_fields != r->read_fields || j.item_fields != items->read_fields) {
      j.item_type = item_type;
      j.key = key_number;
      j.item_key = item_key;
      j.fields = fields;
      j.record_fields = r->read_fields;
      j.item_fields = items->read_fields;
      j.from_start = &e.statement(joined_sql(*r, *key, fields, *items, *by, false));
      j.from_record = &e.statement(joined_sql(*r, *key, fields, *items, *by, true));
    }
    j.range.resize(static_cast<size_t>(fields));
    for (size_t n = 0; n < j.range.size(); ++n) j.range[n] = r->cells[static_cast<size_t>(key->fields[n])];
    j.at = 0;
    j.given.clear();
    read_range(e, *r, *items, j, false);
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
    RecordState* items = f.record(j.item_type);
    if (j.stale || !fresh(e, j)) read_range(e, *r, *items, j, j.at != 0);
    return serve(*r, *items, j, read);
  });
}
