// The platform's allocator: zero-filled blocks, freed with x_free.
#pragma once

#include <cstddef>

// Answers a zero-filled block of size bytes; calls x_abort when memory is exhausted.
void* x_alloc(size_t size);
// Frees a block from x_alloc; null is ignored.
void x_free(void* block);
