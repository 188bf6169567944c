#include "malloc.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Blocks are rounded to a pointer's alignment: 8 bytes on x86-64, 4 on the
// 32-bit target. Offsets that differ between the targets are written in units.
constexpr uint32_t unit = alignof(void*);
constexpr uint32_t capacity = 1u << 20;

uint32_t offset_of(const void* block) {
    return (uint32_t)((const uint8_t*)block - class_arena.mem);
}

// Text matched literally by a POSIX extended regular expression.
std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (strchr(".[]()*+?{}|^$\\", c)) out += '\\';
        out += c;
    }
    return out;
}

// The whole report of a failed check in malloc_class_arena, and nothing else.
std::string report(int line, const std::string& condition) {
    return "^" +
           literal("minicc_unit_tests: malloc.cpp:" + std::to_string(line) +
                   ": malloc_class_arena: Assertion `" + condition + "' failed.\n") +
           "$";
}

const std::string alignment_check =
    "(class_arena.ix & (~" + std::to_string(unit - 1) + ")) == class_arena.ix";
const std::string capacity_check = "size <= class_arena.size - class_arena.ix";

// Every test starts from and leaves behind an empty arena, whatever the other
// tests in this process did with it.
struct ClassArena : testing::Test {
    void SetUp() override { malloc_class_arena_reset(); }
    void TearDown() override { malloc_class_arena_reset(); }
};
using ClassArenaDeathTest = ClassArena;

TEST_F(ClassArena, StaticRecordCoversTheWholeStore) {
    EXPECT_NE(class_arena.mem, nullptr);
    EXPECT_EQ(class_arena.size, capacity);
    EXPECT_EQ(class_arena.ix, 0u);
    EXPECT_EQ((uintptr_t)class_arena.mem % unit, 0u);
}

// The example from a reset arena: 5, 1, 12 and 0 bytes.
TEST_F(ClassArena, ExampleSequence) {
#if UINTPTR_MAX > 0xffffffffu
    const uint32_t expected[] = {0, 8, 16};
    const uint32_t expected_ix = 32;
#else
    const uint32_t expected[] = {0, 8, 12};
    const uint32_t expected_ix = 24;
#endif
    const uint32_t sizes[] = {5, 1, 12};
    for (int i = 0; i < 3; i++) {
        void* block = malloc_class_arena(sizes[i]);
        ASSERT_NE(block, nullptr) << "request " << sizes[i];
        EXPECT_EQ(offset_of(block), expected[i]) << "request " << sizes[i];
    }
    EXPECT_EQ(class_arena.ix, expected_ix);
    EXPECT_EQ(malloc_class_arena(0), nullptr);
    EXPECT_EQ(class_arena.ix, expected_ix);
}

// A request of units * unit + bytes, and where its block must begin, in units
// (-1 for the null pointer).
struct request {
    uint32_t units;
    uint32_t bytes;
    int offset_units;
};

struct sequence_case {
    const char* name;
    std::vector<request> requests;
    uint32_t ix_units;  // ix after the last request
};

TEST_F(ClassArena, RequestSequences) {
    const uint32_t u = unit;
    const sequence_case cases[] = {
        {"one byte takes a unit", {{0, 1, 0}}, 1},
        {"one unit short of full takes a unit", {{0, u - 1, 0}}, 1},
        {"exactly a unit", {{1, 0, 0}}, 1},
        {"one byte past a unit takes two", {{1, 1, 0}}, 2},
        {"1 to unit bytes each advance by a unit",
         {{0, 1, 0}, {0, 2, 1}, {0, u - 1, 2}, {0, u, 3}},
         4},
        {"unit + 1, 1, 3 units, 0", {{1, 1, 0}, {0, 1, 2}, {3, 0, 3}, {0, 0, -1}}, 6},
        {"two 16-byte blocks are adjacent", {{0, 16, 0}, {0, 16, (int)(16 / u)}}, 32 / u},
        {"zero leaves ix alone, first or between",
         {{0, 0, -1}, {2, 3, 0}, {0, 0, -1}, {0, 0, -1}, {0, 1, 3}},
         4},
        {"a large block and then a small one", {{1000, 1, 0}, {0, 1, 1001}}, 1002},
    };
    for (const sequence_case& c : cases) {
        SCOPED_TRACE(c.name);
        malloc_class_arena_reset();
        for (size_t i = 0; i < c.requests.size(); i++) {
            const request& r = c.requests[i];
            uint32_t size = r.units * unit + r.bytes;
            void* block = malloc_class_arena(size);
            if (r.offset_units < 0) {
                EXPECT_EQ(block, nullptr) << "request " << i << " of " << size << " bytes";
                continue;
            }
            ASSERT_NE(block, nullptr) << "request " << i << " of " << size << " bytes";
            EXPECT_EQ(offset_of(block), r.offset_units * unit)
                << "request " << i << " of " << size << " bytes";
            EXPECT_EQ((uintptr_t)block % unit, 0u) << "request " << i << " of " << size;
        }
        EXPECT_EQ(class_arena.ix, c.ix_units * unit);
    }
}

TEST_F(ClassArena, ZeroSizeTestsNothing) {
    // A zero-size request neither checks nor changes ix, even a corrupt one.
    class_arena.ix = 1;
    EXPECT_EQ(malloc_class_arena(0), nullptr);
    EXPECT_EQ(class_arena.ix, 1u);
    class_arena.ix = capacity;
    EXPECT_EQ(malloc_class_arena(0), nullptr);
    EXPECT_EQ(class_arena.ix, capacity);
}

TEST_F(ClassArena, ResetStartsAgainAtTheStoreStart) {
    uint8_t* first = (uint8_t*)malloc_class_arena(24);
    ASSERT_EQ(first, class_arena.mem);
    memset(first, 0xA5, 24);
    ASSERT_NE(malloc_class_arena(100), nullptr);

    malloc_class_arena_reset();
    EXPECT_EQ(class_arena.ix, 0u);
    EXPECT_EQ(class_arena.size, capacity);
    uint8_t* again = (uint8_t*)malloc_class_arena(24);
    EXPECT_EQ(again, first);
    // Blocks are never cleared: the bytes written before the reset are still there.
    for (int i = 0; i < 24; i++) EXPECT_EQ(again[i], 0xA5) << "byte " << i;
}

TEST_F(ClassArena, ResetOfAnEmptyArenaChangesNothing) {
    uint8_t* mem = class_arena.mem;
    malloc_class_arena_reset();
    malloc_class_arena_reset();
    EXPECT_EQ(class_arena.mem, mem);
    EXPECT_EQ(class_arena.size, capacity);
    EXPECT_EQ(class_arena.ix, 0u);
    EXPECT_EQ(malloc_class_arena(1), mem);
}

// Only a process in which no request has touched the store can show that it
// starts out zero, so the check runs in a freshly started copy of this program
// that runs this test alone.
TEST_F(ClassArenaDeathTest, UntouchedStoreReadsZero) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            malloc_class_arena_reset();
            const uint8_t* store = (const uint8_t*)malloc_class_arena(capacity);
            for (uint32_t i = 0; i < capacity; i++) {
                if (store[i] != 0) {
                    fprintf(stderr, "byte %u is %u\n", i, store[i]);
                    exit(2);
                }
            }
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Requests whose rounded sizes add up to the capacity all succeed, and the last
// block ends at the store's last byte.
TEST_F(ClassArena, ExactCapacityFill) {
    struct fill_case {
        const char* name;
        std::vector<uint32_t> sizes;
    };
    const fill_case cases[] = {
        {"one block of the whole store", {capacity}},
        {"all but a unit, then a unit", {capacity - unit, unit}},
        {"the last request rounds up to what remains", {unit + 1, 1, capacity - 3 * unit - 1}},
        {"all but one unit, then one byte", {capacity - unit, 1}},
    };
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.name);
        malloc_class_arena_reset();
        uint8_t* block = nullptr;
        for (uint32_t size : c.sizes) {
            block = (uint8_t*)malloc_class_arena(size);
            ASSERT_NE(block, nullptr) << "request of " << size << " bytes";
        }
        uint32_t last = c.sizes.back();
        EXPECT_EQ(block + (size_t)((last + unit - 1) / unit) * unit, class_arena.mem + capacity);
        EXPECT_EQ(class_arena.ix, capacity);
    }
}

TEST_F(ClassArena, ExactCapacityFillBySmallestBlocks) {
    for (uint32_t i = 0; i < capacity / unit; i++) {
        uint8_t* block = (uint8_t*)malloc_class_arena(1);
        ASSERT_EQ(block, class_arena.mem + (size_t)i * unit) << "request " << i;
        *block = 1;  // a block outside the store would show under the sanitizers
    }
    EXPECT_EQ(class_arena.ix, capacity);
}

TEST_F(ClassArenaDeathTest, MisalignedIndexEndsTheRun) {
    for (uint32_t ix : {1u, 2u, unit - 1, unit + 2, capacity - 1}) {
        SCOPED_TRACE("ix = " + std::to_string(ix));
        EXPECT_EXIT(
            {
                class_arena.ix = ix;
                malloc_class_arena(1);
            },
            testing::ExitedWithCode(1), report(28, alignment_check));
    }
}

// A request that does not fit is refused by the fatal check, never handed
// memory outside the store, including sizes whose rounding would wrap to 0.
TEST_F(ClassArenaDeathTest, OverCapacityEndsTheRun) {
    struct over_case {
        const char* name;
        uint32_t used;  // bytes handed out before the request
        uint32_t size;
    };
    const over_case cases[] = {
        {"one byte more than the store", 0, capacity + 1},
        {"one byte into a full store", capacity, 1},
        {"one byte more than remains", capacity - 2 * unit, 2 * unit + 1},
        {"0xFFFFFFFF into an empty store", 0, 0xFFFFFFFFu},
        {"0xFFFFFFFD into an empty store", 0, 0xFFFFFFFDu},
        {"0xFFFFFFF9 into an empty store", 0, 0xFFFFFFF9u},
        {"0xFFFFFFFD into a nearly full store", capacity - unit, 0xFFFFFFFDu},
        {"0x80000000", 0, 0x80000000u},
    };
    for (const over_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                malloc_class_arena_reset();
                if (c.used) malloc_class_arena(c.used);
                malloc_class_arena(c.size);
            },
            testing::ExitedWithCode(1), report(29, capacity_check));
    }
}

}  // namespace
