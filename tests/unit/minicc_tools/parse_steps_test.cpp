// The names the trace gives the steps and the resume rules, each enumerator
// its own, and a value past the last one named as none of them.
#include "parse_steps.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "json_writer.h"
#include "malloc.h"
#include "memory_stream.h"
#include "statement_reader.h"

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

// What a writer puts out, gathered in memory.
template <typename body_type>
std::string gathered(body_type body) {
    static stream_writer out;
    memory_text text = {};
    out = {nullptr, 0, &text, false, {}};
    body(&out);
    stream_flush(&out);
    std::string result(text.text ? text.text : "", text.length);
    free(text.text);
    return result;
}

// The JSON steps name each step's token and its text as the token itself
// says, where one token is looked at, taken and entered in a row (each of
// its steps written from the one before), and where a text is too long to
// be kept from step to step, or escaped.
TEST(ParseSteps, JsonStepsNameTheirTokens) {
    std::string digits(40, '7');
    const std::string sources[] = {
        "if (1) return 2 else return 3",
        "if (" + digits + ") return " + digits + " return 1",
        "return \x01 return 2",
        "if (1) " + std::string(30, 'x') + " return 3",
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const uint8_t* buf = (const uint8_t*)source.data();
        int size = (int)source.size();
        step_sink kept = step_sink_start(STEP_SINK_ARRAY, nullptr, buf, size);
        statement_reader reader = statement_reader_traced(buf, size, &kept);
        statement_read read;
        while (read_statement(&reader, &read)) {
        }
        std::string lines = gathered([&](stream_writer* out) {
            step_sink sink = step_sink_start(STEP_SINK_JSON, out, buf, size);
            statement_reader traced = statement_reader_traced(buf, size, &sink);
            statement_read next;
            while (read_statement(&traced, &next)) {
            }
        });
        malloc_class_arena_reset();
        size_t at = 0;
        for (size_t i = 0; i < kept.count; i++) {
            size_t end = lines.find('\n', at);
            ASSERT_NE(end, std::string::npos) << "step " << i;
            std::string line = lines.substr(at, end - at);
            at = end + 1;
            const parse_step& step = kept.steps[i];
            if (step.kind == STEP_LEAVE) continue;
            std::string named = gathered([&](stream_writer* out) {
                write_text(out, ", \"token\": \"");
                json_write_token_type(out, step.token.type);
                write_text(out, "\", \"text\": ");
                json_write_token_text(out, step.token);
            });
            EXPECT_NE(line.find(named), std::string::npos) << line;
        }
        EXPECT_EQ(at, lines.size());
        step_sink_free(&kept);
    }
}

}  // namespace
