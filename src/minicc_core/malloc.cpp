#include "malloc.h"

#include "assert_hosted.h"

// Blocks are rounded to the strictest alignment a tree record needs: the
// pointer's, 4 bytes on the 32-bit target and 8 on x86-64. The check below
// names the mask so that its report shows the unit.
#if UINTPTR_MAX > 0xffffffffu
#define CLASS_ARENA_LOW_BITS 7
#else
#define CLASS_ARENA_LOW_BITS 3
#endif

static_assert(CLASS_ARENA_LOW_BITS + 1 == alignof(void*), "unit is a pointer's alignment");

static constexpr uint32_t class_mem_size = 1u << 20;

alignas(CLASS_ARENA_LOW_BITS + 1) static uint8_t class_mem[class_mem_size];

arena class_arena = {class_mem, class_mem_size, 0};

// A zero-size request takes nothing and tests nothing.
//
// The capacity check comes before the rounding, so a size near 2^32 cannot
// wrap around into a small block.
void* malloc_class_arena(uint32_t size) {
    if (size == 0) return nullptr;
    assert_hosted((class_arena.ix & (~CLASS_ARENA_LOW_BITS)) == class_arena.ix);
    assert_hosted(size <= class_arena.size - class_arena.ix);
    void* block = class_arena.mem + class_arena.ix;
    class_arena.ix += class_arena_rounded(size);
    return block;
}

void malloc_class_arena_reset() { class_arena.ix = 0; }
