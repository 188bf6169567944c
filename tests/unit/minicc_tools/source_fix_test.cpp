// Every fix of a source applied in rounds: the fixed text, how many edits and
// rounds it took, whether errors are left, and memory running out.
#include "source_fix.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "allocation_fault.h"
#include "escaped_text.h"
#include "memory_limit.h"

namespace {

struct fix_case {
    const char* source;
    fix_status status;
    const char* text;
    size_t fixes;
    size_t rounds;
};

TEST(SourceFix, AppliesEveryFixInRounds) {
    const fix_case cases[] = {
        // Nothing to fix: the text as it is, in no round.
        {"", FIX_DONE, "", 0, 0},
        {"return 1\n", FIX_DONE, "return 1\n", 0, 0},
        // One round of several fixes at once, in file order; a ';' passed
        // over after an error is fixed in the next round.
        {"retrun 1\nIf (2) return 3", FIX_DONE, "return 1\nif (2) return 3", 2, 1},
        {"retrun 1;\nIf (2) return 3", FIX_DONE, "return 1\nif (2) return 3", 3, 2},
        // A fix that brings the next error to light takes a round more.
        {"if 1 return 2", FIX_DONE, "if (1) return 2", 2, 2},
        // A ';' between name bytes leaves a blank (and the else, now seen,
        // has no if).
        {"return 1;else return 2", FIX_ERRORS_LEFT, "return 1 else return 2", 1, 1},
        {"return 1;_", FIX_ERRORS_LEFT, "return 1 _", 1, 1},
        // Errors no fix mends stay, with the fixes applied around them.
        {"return x;\nretrun 2", FIX_ERRORS_LEFT, "return x;\nreturn 2", 1, 1},
        {"{", FIX_ERRORS_LEFT, "{", 0, 0},
    };
    for (const fix_case& c : cases) {
        SCOPED_TRACE(escaped(c.source));
        std::string source = c.source;
        fixed_source result;
        fix_source((const uint8_t*)source.data(), source.size(), &result);
        EXPECT_EQ(result.status, c.status);
        ASSERT_NE(result.text, nullptr);
        EXPECT_EQ(std::string(result.text, result.length), c.text);
        EXPECT_EQ(result.text[result.length], '\0');
        EXPECT_EQ(result.fixes, c.fixes);
        EXPECT_EQ(result.rounds, c.rounds);
        free(result.text);
    }
}

// Each ';' after a statement is passed over once the one before it is an
// error, so each round removes one: after the last round those left stay,
// with their errors.
TEST(SourceFix, StopsAfterTheLastRound) {
    std::string source = "return 1" + std::string(max_fix_rounds + 6, ';');
    fixed_source result;
    fix_source((const uint8_t*)source.data(), source.size(), &result);
    EXPECT_EQ(result.status, FIX_ERRORS_LEFT);
    ASSERT_NE(result.text, nullptr);
    EXPECT_EQ(std::string(result.text, result.length), "return 1;;;;;;");
    EXPECT_EQ(result.fixes, max_fix_rounds);
    EXPECT_EQ(result.rounds, max_fix_rounds);
    free(result.text);
}

// Memory that runs out at any one allocation, in the copy of the source or
// in any round, gives no text and leaves none behind.
TEST(SourceFix, EachAllocationFailingGivesNoText) {
    // Long enough for the texts to grow, and fixed in two rounds.
    std::string source = "retrun 1;\n";
    for (int i = 0; i < 400; i++) source += "return 1\n";
    fixed_source whole;
    fix_source((const uint8_t*)source.data(), source.size(), &whole);
    ASSERT_EQ(whole.status, FIX_DONE);
    ASSERT_EQ(whole.rounds, 2u);
    std::string want(whole.text, whole.length);
    free(whole.text);
    each_allocation_failing([&](long n) {
        fixed_source result;
        fail_allocation(n);
        fix_source((const uint8_t*)source.data(), source.size(), &result);
        if (allocation_failed()) {
            EXPECT_EQ(result.status, FIX_NO_MEMORY);
            EXPECT_EQ(result.text, nullptr);
        } else {
            EXPECT_EQ(result.status, FIX_DONE);
            ASSERT_NE(result.text, nullptr);
            EXPECT_EQ(std::string(result.text, result.length), want);
        }
        free(result.text);
    });
}

// A source over INT32_MAX bytes is refused before it is read.
TEST(SourceFix, RefusesWhatTheReaderCannotHold) {
    fixed_source result;
    fix_source((const uint8_t*)"", (size_t)INT32_MAX + 1, &result);
    EXPECT_EQ(result.status, FIX_NO_MEMORY);
    EXPECT_EQ(result.text, nullptr);
}

TEST(SourceFixDeathTest, MemoryRunningOutGivesNoText) {
    if (!address_space_is_limitable) GTEST_SKIP() << "the address space cannot be limited";
    // Room for no copy of the source, and for the copy but not the text of
    // the first round.
    for (size_t extra : {4u << 20, 26u << 20}) {
        SCOPED_TRACE(extra);
        EXPECT_EXIT(
            {
                std::string source;
                for (int i = 0; i < 1 << 20; i++) source += "return 1;";
                limit_address_space(extra);
                fixed_source result;
                fix_source((const uint8_t*)source.data(), source.size(), &result);
                fprintf(stderr, "%s",
                        result.status == FIX_NO_MEMORY && !result.text ? "no memory" : "fixed");
                exit(0);
            },
            testing::ExitedWithCode(0), "^no memory$");
    }
}

}  // namespace
