/*
 * Answers from the map when the key is there, otherwise asks xio_num and keeps a number other than
 * zero.
 */
#include "app/field_numbers.h"

#include "platform/io/io.h"

short arFieldNumberCache::Lookup(short kind, short n, std::string_view name) {
  Key key{kind, n, std::string(name)};
  if (const auto found = numbers_.find(key); found != numbers_.end()) return found->second;
  const short number = xio_num(file_, kind, n, name);
  if (number != 0) numbers_.emplace(std::move(key), number);
  return number;
}
