// The slot of an interface operation, to check that operations keep the numbers their callers
// use. Under the Itanium C++ ABI a pointer to a virtual member function holds one plus the
// operation's byte offset in the table of virtual functions.
#pragma once

#include <cstddef>
#include <cstring>

template <class Operation>
int qv_slot_of(Operation operation) {
  static_assert(sizeof(Operation) == 2 * sizeof(ptrdiff_t));
  ptrdiff_t raw[2];
  std::memcpy(raw, &operation, sizeof raw);
  return (raw[0] & 1) != 0 ? static_cast<int>((raw[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*))) : -1;
}
