// For tests of memory running out at one given allocation. The unit tests'
// link wraps malloc, calloc and realloc (ld --wrap) in the code that it
// links statically, minicc's libraries among it; the C++ library's and the
// C library's own allocations are not counted.
#pragma once

#include <gtest/gtest.h>

// From now on the allocation numbered n (0: the next one) gives the null
// pointer, as when memory has run out; the ones after it are made. n < 0
// lets every allocation through.
void fail_allocation(long n);

// Whether the allocation that fail_allocation named has been asked for.
bool allocation_failed();

// Runs run(n) for n = 0, 1, ... until a run makes fewer allocations: run
// calls fail_allocation(n) just before the code under test, so that each of
// its allocations fails in turn, and checks its outcome, which
// allocation_failed() tells it to expect.
template <typename run_type>
void each_allocation_failing(run_type run) {
    for (long n = 0;; n++) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        run(n);
        bool failed = allocation_failed();
        fail_allocation(-1);
        if (!failed) {
            // None at all: the wrapping is not in the link.
            EXPECT_GT(n, 0) << "no allocation was counted";
            return;
        }
    }
}
