/*
 * Three wrappers share one countdown: each asks fails_now first and reaches the real allocator
 * only if it says no.
 */
#include "allocation_fault.h"

#include <errno.h>
#include <stddef.h>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
}

static long allocations_left = -1;  // before the one that fails
static bool failed;

void fail_allocation(long n) {
    allocations_left = n;
    failed = false;
}

bool allocation_failed() { return failed; }

static bool fails_now() {
    if (allocations_left < 0) return false;
    // From 1, the first call leaves 0 and passes; the second fails and leaves -1, which lets later
    // ones through.
    if (allocations_left-- > 0) return false;
    failed = true;
    errno = ENOMEM;  // as the C library's allocators set it
    return true;
}

extern "C" {
void* __wrap_malloc(size_t size) { return fails_now() ? nullptr : __real_malloc(size); }

void* __wrap_calloc(size_t count, size_t size) {
    return fails_now() ? nullptr : __real_calloc(count, size);
}

// A failure made here leaves block allocated and unchanged.
void* __wrap_realloc(void* block, size_t size) {
    return fails_now() ? nullptr : __real_realloc(block, size);
}
}
