// Field numbers of one data file remembered by where and by name, so that code that addresses
// the same fields for every row asks the engine (xio_num) once per field.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

class arFieldNumberCache {
 public:
  // kind 1 for header n, 2 for record type n, as xio_num takes them.
  arFieldNumberCache(short file, short kind, short record_type) : file_(file), kind_(kind), record_type_(record_type) {}

  // The number of the field name in header or record type n of the file. A number is kept under
  // its kind, n and name, so the same name elsewhere is asked for itself; a name the engine
  // does not know (0) is not kept, and is asked again the next time.
  short Lookup(short kind, short n, std::string_view name);
  // Lookup in the kind and record type the cache was made for.
  short FieldNumber(std::string_view name) { return Lookup(kind_, record_type_, name); }
  void SetRecordType(short record_type) { record_type_ = record_type; }

 private:
  using Key = std::tuple<short, short, std::string>;
  short file_;
  short kind_;
  short record_type_;
  std::map<Key, short> numbers_;
};
