/*
 * Wraps calloc; a zero size asks for one byte, so null means only failure.
 */
#include "platform/base/memory.h"

#include <cstdlib>

#include "platform/base/fatal.h"

void* x_alloc(size_t size) {
  void* block = std::calloc(1, size == 0 ? 1 : size);
  if (!block) x_abort("Out of memory");
  return block;
}

void x_free(void* block) { std::free(block); }
