// Typed access to data files: headers and record cursors whose fields are bound to typed values
// (platform/base/typed.h), over the xio_* calls.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/typed.h"
#include "platform/io/io.h"

// A read transaction of the engine (xio_start_reads) for the object's life: a task reading many
// records holds one over its reads, ended on every path.
class qvioReadTransaction {
 public:
  qvioReadTransaction() : status_(xio_start_reads()) {}
  qvioReadTransaction(const qvioReadTransaction&) = delete;
  qvioReadTransaction& operator=(const qvioReadTransaction&) = delete;
  ~qvioReadTransaction() {
    if (status_ == XIO_OK) xio_end_reads();
  }

 private:
  short status_;
};

// A data file by its number; does not own the file.
class qvioDataFileReference {
 public:
  explicit qvioDataFileReference(short file = 0) : file_(file) {}
  short FileNumber() const { return file_; }

 private:
  short file_;
};

// An open data file owned by the object: closed when the object goes.
class qvioDataFile : public qvioDataFileReference {
 public:
  explicit qvioDataFile(short file) : qvioDataFileReference(file) {}
  qvioDataFile(const qvioDataFile&) = delete;
  qvioDataFile& operator=(const qvioDataFile&) = delete;
  ~qvioDataFile() { xio_cls_file(FileNumber()); }
};

// A data file named by its file-control code (see xio_define_prenamed).
class qvioFileSpec {
 public:
  qvioFileSpec(std::string code, short variant, short mode) : code_(std::move(code)), variant_(variant), mode_(mode) {}
  const std::string& Code() const { return code_; }
  short Variant() const { return variant_; }
  short Mode() const { return mode_; }
  bool Exists() const;
  // Opens the file (creating it when asked); the number goes to *file.
  short Open(short* file, bool create = false) const;

 private:
  std::string code_;
  short variant_;
  short mode_;
};

// The notes and file links of one record of a type that takes them (xio_rec_def notes): found for
// the record last read or written, fetched, changed in the object and written back whole. A copy
// is a copy of the notes and links, for the same record.
class qvioAttachments {
 public:
  qvioAttachments(const qvioDataFileReference& file, short record_type) : file_(file), type_(record_type) {}
  // The record last read or written becomes the one the attachments belong to: 0, 11 when there
  // is none, 21 when the type takes no notes.
  short Find();
  // The found record's notes and links into the object (an empty object when it has none).
  short Fetch();
  // The object's notes and links become the record's, replacing what it had: the found record's,
  // else those of the record last read or written (a record just written). Nothing is kept for
  // an empty object.
  short Write();
  bool IsNull() const { return notes_.empty() && links_.empty(); }
  short FileNumber() const { return file_.FileNumber(); }
  short RecordType() const { return type_; }

  const std::string& Notes() const { return notes_; }
  void SetNotes(std::string notes) { notes_ = std::move(notes); }
  const std::vector<std::string>& FileLinks() const { return links_; }
  void SetFileLinks(std::vector<std::string> links) { links_ = std::move(links); }

 private:
  qvioDataFileReference file_;
  short type_;
  int64_t record_ = 0;  // the found record's id; 0 none
  std::string notes_;
  std::vector<std::string> links_;
};

// A header or record type of a data file whose fields are bound to typed values by name.
class qvioDataTable {
 public:
  virtual ~qvioDataTable() = default;
  qvioDataTable(const qvioDataTable&) = delete;
  qvioDataTable& operator=(const qvioDataTable&) = delete;

  // Binds value to the field of that name; 21 when the table has no such field. The value must
  // outlive the table.
  short AttachColumn(const char* name, qvData& value);
  const qvioDataFileReference& File() const { return file_; }
  // The field numbers of the bound values.
  std::vector<short> BoundFields() const;

 protected:
  // kind 1 for header n, 2 for record type n (as xio_num takes them).
  qvioDataTable(const qvioDataFileReference& file, short kind, short number);
  // The buffer's fields into the bound values.
  short LoadColumns();
  // The bound values into the buffer; only the key fields when keys_only.
  short StoreColumns(bool keys_only);
  short Number() const { return number_; }

 private:
  struct Column {
    short field;
    bool key;
    qvData* value;
    qvString* text;  // the value of a text field, read and written whole
  };
  qvioDataFileReference file_;
  short kind_;
  short number_;
  std::vector<Column> columns_;
};

// A header of a data file.
class qvioHeader : public qvioDataTable {
 public:
  qvioHeader(const qvioDataFileReference& file, short header) : qvioDataTable(file, 1, header) {}
  // Releases a header still locked.
  ~qvioHeader() override;
  // Reads the header into the bound values, locking it when asked (7 when another holds it).
  short Get(bool lock);
  // Writes the bound values as the header and releases the lock.
  short Update();
  // Releases the lock without writing.
  short Release();

 private:
  bool locked_ = false;
};

// A record type read in the order of one key, its fields bound to typed values.
class qvioCursor : public qvioDataTable {
 public:
  enum Compare { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

  qvioCursor(const qvioDataFileReference& file, short record_type, short key)
      : qvioDataTable(file, 2, record_type), key_(key) {}
  // Binds the columns; derived cursors override it and callers run it before positioning.
  virtual void Initialize() {}

  // Keyed reads take the key from the bound key members; the others go by the file's position
  // in the key. Only records meeting every condition are fetched (Fetch reads the one record
  // with the key, conditions aside). Statuses as xio_rd_*.
  short Fetch(bool lock = false);
  short FetchGE(bool lock = false);
  short FetchGT(bool lock = false);
  short FetchFirst(bool lock = false);
  short FetchNext(bool lock = false);
  short FetchPrevious(bool lock = false);

  // Writes the bound values as a new record, over the record fetched last, or deletes that.
  short Insert();
  short Update();
  short Delete();

  // A condition on a field by name; 21 when there is no such field.
  short AddCondition(const char* name, Compare compare, const qvData& value);
  void ClearConditions() { conditions_.clear(); }
  // A range on a leading field of the cursor's key: reads in the key's order end (XIO_END) at
  // the first record outside from..to instead of scanning the rest of the file. 21 when there
  // is no such field.
  short SetRange(const char* name, const qvData& from, const qvData& to);
  void ClearRange() { range_.clear(); }
  short RecordType() const { return Number(); }
  // The fields its reads use: the bound values', the conditions' and the range's.
  std::vector<short> UsedFields() const;

 private:
  using Read = short (*)(short, short, short, short);
  // Reads with first, then with then_read while a record fails the conditions.
  short Scan(Read first, Read then_read, bool lock);
  bool MeetsConditions() const;
  // -1 before the range, 1 after it, 0 within (or no range).
  int RangeSide() const;

  struct Condition {
    short field;
    short type;
    Compare compare;
    x_value_def value;
  };
  short key_;
  // A condition on a field by name, or 21.
  short MakeCondition(const char* name, Compare compare, const qvData& value, Condition* made) const;
  static bool Meets(const Condition& condition, const x_value_def& value);
  std::vector<Condition> conditions_;
  std::vector<Condition> range_;  // from (GreaterOrEqual) and to (LessOrEqual), or empty
};

// Set reads for the object's life (xio_read_fields): the reads of a record type fill only the
// fields named, and whole records again once the object is gone. For a task that reads many
// records and writes none of them back.
class qvioFieldReads {
 public:
  qvioFieldReads(short file, short record_type, const std::vector<short>& fields)
      : file_(file), type_(record_type), status_(xio_read_fields(file, record_type, fields.data(),
                                                                  static_cast<short>(fields.size()))) {}
  // The fields of the record type by name.
  qvioFieldReads(short file, short record_type, std::initializer_list<std::string_view> names)
      : qvioFieldReads(file, record_type, numbers(file, record_type, names)) {}
  // The fields the cursor uses.
  explicit qvioFieldReads(const qvioCursor& cursor)
      : qvioFieldReads(cursor.File().FileNumber(), cursor.RecordType(), cursor.UsedFields()) {}
  qvioFieldReads(const qvioFieldReads&) = delete;
  qvioFieldReads& operator=(const qvioFieldReads&) = delete;
  ~qvioFieldReads() {
    if (status_ == XIO_OK) xio_read_fields(file_, type_, nullptr, 0);
  }

 private:
  static std::vector<short> numbers(short file, short record_type, std::initializer_list<std::string_view> names) {
    std::vector<short> fields;
    for (std::string_view name : names) fields.push_back(xio_num(file, 2, record_type, name));
    return fields;
  }
  short file_, type_, status_;
};
