// The names the trace gives the steps and the resume rules, each enumerator
// its own, and a value past the last one named as none of them.
#include "parse_steps.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ParseSteps, EveryStepAndRuleHasItsName) {
    const char* const steps[] = {"enter", "look", "take",   "else",  "no-else", "leave",
                                 "error", "skip", "resume", "limit", "close-if"};
    for (uint32_t kind = STEP_ENTER; kind <= STEP_CLOSE_IF; kind++) {
        EXPECT_STREQ(step_kind_str((step_kind)kind), steps[kind]);
    }
    EXPECT_STREQ(step_kind_str((step_kind)(STEP_CLOSE_IF + 1)), "?");
    const char* const rules[] = {"statement", "line", "comment", "nesting", "after", "end"};
    for (uint32_t rule = RESUME_STATEMENT; rule <= RESUME_END; rule++) {
        EXPECT_STREQ(resume_rule_str((resume_rule)rule), rules[rule]);
    }
    EXPECT_STREQ(resume_rule_str((resume_rule)(RESUME_END + 1)), "?");
}

}  // namespace
