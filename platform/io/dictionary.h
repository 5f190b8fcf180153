// Data dictionaries: the layout of one kind of data file (headers, record types, fields, keys),
// read from a JSON document (resources/dictionaries/README.md gives the format).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"

namespace xio {

enum class FieldType { Alpha, Text, Currency, Number, Rate, Short, Long, Choice, Bool, Date };

// How a field's value is stored and carried: as text, as an integer or as a real number.
enum class Storage { Text, Integer, Real, Date };
inline Storage storage_of(FieldType type) {
  switch (type) {
    case FieldType::Alpha:
    case FieldType::Text: return Storage::Text;
    case FieldType::Number: return Storage::Real;
    case FieldType::Date: return Storage::Date;
    default: return Storage::Integer;
  }
}
// Whether v is a whole number a field of an integer-stored type can hold.
bool fits_integer(FieldType type, double v);
// The same for a v known to be a whole number (one read from an integer column).
inline bool in_integer_range(FieldType type, double v) {
  switch (type) {
    case FieldType::Short: return v >= -32768 && v <= 32767;
    case FieldType::Choice: return v >= 0 && v <= 32767;
    case FieldType::Bool: return v == 0 || v == 1;
    case FieldType::Long: return v >= -2147483648.0 && v <= 2147483647.0;
    default: return v >= -9007199254740992.0 && v <= 9007199254740992.0;  // 2^53: exact in a double
  }
}

// One field value in stored form. Text and alpha fields use text, dates date, every other
// type number (integers are whole numbers).
struct Cell {
  std::string text;
  double number = 0;
  x_date_type date{};
};

struct Field {
  std::string name;
  FieldType type = FieldType::Alpha;
  int length = 0;  // characters of a text; display digits of a number
  int decimals = 0;
  int format = 0;
  std::string description;
  std::vector<std::string> items;  // names of the choices, from 1
  Cell initial;                    // the value xio_init_record puts
  int number = 0;                  // field number, counted through the whole file
  bool in_key = false;
};

struct Key {
  int number = 0;
  std::vector<int> fields;  // indexes into the record's fields, in key order
  bool unique = false;
};

// A header or a record type.
struct Layout {
  bool header = false;
  int number = 0;  // header number or record type
  std::string name;
  std::vector<Field> fields;
  std::vector<Key> keys;
  bool notes = false;  // records of the type take notes and file links (xio_find_notes)

  const Key* key(int number) const;
  // Index of the named field, -1 when absent.
  int field_index(std::string_view name) const;
};

class Dictionary {
 public:
  // Parses a dictionary document; kind is the name it must carry. On failure answers null and
  // sets *error to a message naming the document and the offending member.
  static std::shared_ptr<const Dictionary> parse(std::string_view text, std::string_view kind, std::string* error);
  // Reads <dir>/<kind>.json; the same document read again gives the same dictionary.
  static std::shared_ptr<const Dictionary> load(const std::filesystem::path& dir, std::string_view kind,
                                                std::string* error);
  // A dictionary kind is a plain lower-case name, so that it can name a file safely.
  static bool valid_kind(std::string_view kind);

  std::string kind;
  std::string title;
  int version = 0;
  std::vector<Layout> headers;
  std::vector<Layout> records;
  // The document in one normalised form; stored with every file made from it, so that a file
  // knows the exact layout its tables were built for.
  std::string canonical;

  const Layout* header(int number) const;
  const Layout* record(int type) const;
  // The layout holding a field number and the field's index in it; null layout when absent.
  struct FieldRef {
    const Layout* layout = nullptr;
    int index = -1;
  };
  FieldRef field(int number) const {
    return number < 1 || number > field_count() ? FieldRef{} : fields_[static_cast<size_t>(number - 1)];
  }
  int field_count() const { return static_cast<int>(fields_.size()); }

 private:
  std::vector<FieldRef> fields_;  // by field number - 1
};

}  // namespace xio
