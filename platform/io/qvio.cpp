/*
 * Copies field values between bound typed objects and the engine's record buffers, and builds the
 * header and cursor operations on those copies. A table first binds its columns by name; after
 * that a read fills the buffer and LoadColumns passes it on to the objects, while a write goes the
 * other way through StoreColumns before the engine call. Cursor reads other than Fetch all run
 * through Scan, which tests range and conditions on the buffer and loads the objects only for a
 * record that passes. The buffer belongs to the file's record type, not to the cursor, so cursors
 * on the same file and type share it.
 */
#include "platform/io/qvio.h"

#include <cstring>

#include "platform/base/date.h"

qvioDataTable::qvioDataTable(const qvioDataFileReference& file, short kind, short number)
    : file_(file), kind_(kind), number_(number) {}

short qvioDataTable::AttachColumn(const char* name, qvData& value) {
  const short field = xio_num(file_.FileNumber(), kind_, number_, name ? name : "");
  if (field == 0) return XIO_NO_SUCH_FIELD;
  xio_fld_def def;
  if (const short status = xio_get_fld_def(file_.FileNumber(), field, &def)) return status;
  // Texts go whole: a value record carries only the first X_ALPHA_LEN characters.
  const bool text_field = def.type == XIO_ALPHA || def.type == XIO_TEXT;
  // The text pointer stays null when a text field is bound to something other than a qvString;
  // such a value then travels through a value record like the rest.
  columns_.push_back({field, def.key != 0, &value, text_field ? dynamic_cast<qvString*>(&value) : nullptr});
  return XIO_OK;
}

std::vector<short> qvioDataTable::BoundFields() const {
  std::vector<short> fields;
  for (const auto& c : columns_) fields.push_back(c.field);
  return fields;
}

// A field that is bound and also used in a condition appears twice; xio_read_fields sorts the list
// and drops repeats.
std::vector<short> qvioCursor::UsedFields() const {
  std::vector<short> fields = BoundFields();
  for (const auto* conditions : {&conditions_, &range_})
    for (const Condition& c : *conditions) fields.push_back(c.field);
  return fields;
}

// Stops at the first field that fails, so the objects before it already hold the new record and
// those after it the old one.
short qvioDataTable::LoadColumns() {
  x_value_def v;
  std::string text;
  for (const auto& c : columns_) {
    if (c.text) {
      if (const short status = xio_get_text(file_.FileNumber(), number_, c.field, &text)) return status;
      c.text->Set(text);
      continue;
    }
    if (const short status = xio_get_field(file_.FileNumber(), number_, c.field, &v)) return status;
    c.value->Load(v);
  }
  return XIO_OK;
}

// With keys_only the other buffer fields stay untouched, which is enough for a keyed read to find
// its place.
short qvioDataTable::StoreColumns(bool keys_only) {
  x_value_def v;
  for (const auto& c : columns_) {
    if (keys_only && !c.key) continue;
    if (c.text) {
      if (const short status = xio_put_text(file_.FileNumber(), number_, c.field, c.text->Get())) return status;
      continue;
    }
    // Start from the field's current value: a value type writes only its own member.
    if (const short status = xio_get_field(file_.FileNumber(), number_, c.field, &v)) return status;
    c.value->Store(v);
    if (const short status = xio_put_field(file_.FileNumber(), number_, c.field, &v)) return status;
  }
  return XIO_OK;
}

qvioHeader::~qvioHeader() {
  if (locked_) xio_free_header(File().FileNumber(), Number());
}

short qvioHeader::Get(bool lock) {
  const short status = xio_rd_header(File().FileNumber(), Number(), lock ? 1 : 0);
  if (status) return status;
  // A later read without a lock must not forget one taken earlier, or the destructor would leave
  // the header locked.
  locked_ = locked_ || lock;
  return LoadColumns();
}

// When storing or writing fails, locked_ stays set, so the destructor still gives the lock back.
short qvioHeader::Update() {
  if (const short status = StoreColumns(false)) return status;
  const short status = xio_wr_header(File().FileNumber(), Number());
  if (status == XIO_OK) locked_ = false;
  return status;
}

short qvioHeader::Release() {
  locked_ = false;
  return xio_free_header(File().FileNumber(), Number());
}

// Resolves the name once and keeps the field's type, so that Meets knows which member of the value
// record to compare. *made is written only on success.
short qvioCursor::MakeCondition(const char* name, Compare compare, const qvData& value, Condition* made) const {
  const short field = xio_num(File().FileNumber(), 2, Number(), name ? name : "");
  xio_fld_def def;
  if (field == 0 || xio_get_fld_def(File().FileNumber(), field, &def) != XIO_OK) return XIO_NO_SUCH_FIELD;
  *made = Condition{field, def.type, compare, {}};
  x_clear_value(made->value);
  value.Store(made->value);
  return XIO_OK;
}

short qvioCursor::AddCondition(const char* name, Compare compare, const qvData& value) {
  Condition c;
  if (const short status = MakeCondition(name, compare, value, &c)) return status;
  conditions_.push_back(c);
  return XIO_OK;
}

short qvioCursor::SetRange(const char* name, const qvData& from, const qvData& to) {
  Condition low, high;
  if (const short status = MakeCondition(name, GreaterOrEqual, from, &low)) return status;
  // Needs no check of its own, since the same name was resolved just above. The order low, high
  // matters: RangeSide tells the sides apart by index.
  MakeCondition(name, LessOrEqual, to, &high);
  range_ = {low, high};
  return XIO_OK;
}

// Reduces each kind of value to a negative, zero or positive order and then applies the
// comparison. Texts compare byte by byte, so case counts, and only over the characters a value
// record carries.
bool qvioCursor::Meets(const Condition& c, const x_value_def& v) {
  int order;
  if (c.type == XIO_ALPHA || c.type == XIO_TEXT)
    order = std::strcmp(v.alpha, c.value.alpha);
  else if (c.type == XIO_DATE)
    order = xd_compare_dates(&v.date, &c.value.date);
  else
    order = v.number < c.value.number ? -1 : v.number > c.value.number ? 1 : 0;
  switch (c.compare) {
    case Equal: return order == 0;
    case NotEqual: return order != 0;
    case Less: return order < 0;
    case LessOrEqual: return order <= 0;
    case Greater: return order > 0;
    case GreaterOrEqual: return order >= 0;
  }
  return false;
}

// Tests the record now in the buffer; with no conditions every record passes, and a field that
// cannot be read counts as not met.
bool qvioCursor::MeetsConditions() const {
  x_value_def v;
  for (const auto& c : conditions_) {
    if (xio_get_field(File().FileNumber(), Number(), c.field, &v) != XIO_OK) return false;
    if (!Meets(c, v)) return false;
  }
  return true;
}

// For a range of 100 to 200, a value of 50 fails the first condition and gives -1, while 250 fails
// the second and gives 1. A field that cannot be read counts as beyond the range.
int qvioCursor::RangeSide() const {
  x_value_def v;
  for (size_t i = 0; i < range_.size(); ++i) {
    if (xio_get_field(File().FileNumber(), Number(), range_[i].field, &v) != XIO_OK) return 1;
    if (!Meets(range_[i], v)) return i == 0 ? -1 : 1;
  }
  return 0;
}

// Returns with the first record that passes, or with the first status that is not 0, which is also
// how the end of the key ends the loop.
short qvioCursor::Scan(Read first, Read then_read, bool lock) {
  const short file = File().FileNumber();
  const short l = lock ? 1 : 0;
  for (short status = first(file, Number(), key_, l);; status = then_read(file, Number(), key_, l)) {
    if (status) return status;
    // Beyond the range in the direction read: nothing more can come.
    const int side = RangeSide();
    // Reading forward, side 1 ends the scan and side -1 reads on towards the range; reading
    // backward it is the reverse, since then_read is xio_rd_previous.
    if (side != 0 && (side > 0) == (then_read != xio_rd_previous)) {
      if (lock) xio_unlock_record(file, Number());
      return XIO_END;
    }
    if (side == 0 && MeetsConditions()) return LoadColumns();
    // The read has already locked this record; without the release, each record passed over would
    // stay locked.
    if (lock) xio_unlock_record(file, Number());
  }
}

// The bound key values go into the buffer first, because the engine takes the key it looks for
// from there.
short qvioCursor::Fetch(bool lock) {
  if (const short status = StoreColumns(true)) return status;
  const short status = xio_rd_record(File().FileNumber(), Number(), key_, lock ? 1 : 0);
  return status ? status : LoadColumns();
}

short qvioCursor::FetchGE(bool lock) {
  if (const short status = StoreColumns(true)) return status;
  return Scan(xio_rd_ge, xio_rd_next, lock);
}

short qvioCursor::FetchGT(bool lock) {
  if (const short status = StoreColumns(true)) return status;
  return Scan(xio_rd_gt, xio_rd_next, lock);
}

// Starts at the key's first record even when a range is set: records before the range are read and
// passed over one by one.
short qvioCursor::FetchFirst(bool lock) { return Scan(xio_rd_first, xio_rd_next, lock); }
short qvioCursor::FetchNext(bool lock) { return Scan(xio_rd_next, xio_rd_next, lock); }
short qvioCursor::FetchPrevious(bool lock) { return Scan(xio_rd_previous, xio_rd_previous, lock); }

short qvioCursor::Insert() {
  // Fields without a bound value start from their defaults, not from the record read last.
  if (const short status = xio_init_record(File().FileNumber(), Number())) return status;
  if (const short status = StoreColumns(false)) return status;
  return xio_wr_record(File().FileNumber(), Number());
}

// The whole buffer is written, so fields without a bound value keep what the buffer holds from the
// last read. The engine refuses a record that was read only in part.
short qvioCursor::Update() {
  if (const short status = StoreColumns(false)) return status;
  return xio_rep_record(File().FileNumber(), Number());
}

// The key's position stays where the record was, so FetchNext and FetchPrevious go on from there.
short qvioCursor::Delete() { return xio_del_record(File().FileNumber(), Number()); }
