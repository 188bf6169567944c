// The class arena: bump allocation of tree nodes from one static store,
// released all at once.
#pragma once

#include <stdint.h>

struct arena {
    uint8_t* mem;
    uint32_t size;
    uint32_t ix;  // offset of the first free byte; a multiple of the rounding unit
};

extern arena class_arena;

// The bytes a request of size takes from the store: size rounded up to the
// strictest alignment a tree record needs, a pointer's.
constexpr uint32_t class_arena_rounded(uint32_t size) {
    return (size + (uint32_t)alignof(void*) - 1) & ~((uint32_t)alignof(void*) - 1);
}

// A block of at least size bytes, aligned for any tree record; null for 0.
// A request that does not fit in what remains ends the run.
void* malloc_class_arena(uint32_t size);

// Takes back every block at once.
void malloc_class_arena_reset();
