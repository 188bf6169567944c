// The layout of a source when memory runs out while its text grows: no text
// and the status that says so, and the process goes on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "allocation_fault.h"
#include "memory_limit.h"
#include "source_format.h"

namespace {

TEST(SourceFormatDeathTest, MemoryRunningOutGivesNoText) {
    if (!address_space_is_limitable) GTEST_SKIP() << "the address space cannot be limited";
    EXPECT_EXIT(
        {
            // A layout of 9 MiB, more than the limit allows beside the source.
            std::string source;
            for (int i = 0; i < 1 << 20; i++) source += "return  1 ";
            limit_address_space(8u << 20);
            formatted_source formatted;
            format_source((const uint8_t*)source.data(), source.size(), &formatted);
            fprintf(stderr, "%s",
                    formatted.status == FORMAT_NO_MEMORY && !formatted.text ? "no memory"
                                                                            : "formatted");
            exit(0);
        },
        testing::ExitedWithCode(0), "^no memory$");
}

// A source over INT32_MAX bytes is refused before it is read.
TEST(SourceFormat, RefusesWhatTheReaderCannotHold) {
    formatted_source formatted;
    format_source((const uint8_t*)"", (size_t)INT32_MAX + 1, &formatted);
    EXPECT_EQ(formatted.status, FORMAT_NO_MEMORY);
    EXPECT_EQ(formatted.text, nullptr);
}

// Any one allocation failing while the text grows gives no text.
TEST(SourceFormat, EachAllocationFailingGivesNoText) {
    std::string source;
    for (int i = 0; i < 2000; i++) source += "if (1) return 2 else return 3 ";
    formatted_source whole;
    format_source((const uint8_t*)source.data(), source.size(), &whole);
    ASSERT_EQ(whole.status, FORMAT_DONE);
    std::string want(whole.text, whole.length);
    free(whole.text);
    each_allocation_failing([&](long n) {
        formatted_source formatted;
        fail_allocation(n);
        format_source((const uint8_t*)source.data(), source.size(), &formatted);
        if (allocation_failed()) {
            EXPECT_EQ(formatted.status, FORMAT_NO_MEMORY);
            EXPECT_EQ(formatted.text, nullptr);
        } else {
            ASSERT_EQ(formatted.status, FORMAT_DONE);
            EXPECT_EQ(std::string(formatted.text, formatted.length), want);
        }
        free(formatted.text);
    });
}

// The same for the layout's change from its source: each allocation of
// either layout failing gives no text.
TEST(SourceFormat, EachAllocationFailingGivesNoChange) {
    std::string source;
    for (int i = 0; i < 2000; i++) source += "if (1) return 2 else return 3 ";
    formatted_source whole;
    source_change want;
    format_source_change((const uint8_t*)source.data(), source.size(), false, &whole, &want);
    ASSERT_EQ(whole.status, FORMAT_DONE);
    std::string want_text(whole.text, whole.length);
    free(whole.text);
    each_allocation_failing([&](long n) {
        formatted_source formatted;
        source_change change = {0, 0};
        fail_allocation(n);
        format_source_change((const uint8_t*)source.data(), source.size(), false, &formatted,
                             &change);
        if (allocation_failed()) {
            EXPECT_EQ(formatted.status, FORMAT_NO_MEMORY);
            EXPECT_EQ(formatted.text, nullptr);
        } else {
            ASSERT_EQ(formatted.status, FORMAT_DONE);
            EXPECT_EQ(std::string(formatted.text, formatted.length), want_text);
            EXPECT_EQ(change.start, want.start);
            EXPECT_EQ(change.end, want.end);
        }
        free(formatted.text);
    });
}

}  // namespace
