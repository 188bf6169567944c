// The runs as the page and the language server use them (no reports on
// standard error), and the pieces the fatal-check bindings stand on.
#include "parse_run.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "assert_hosted.h"
#include "ast.h"
#include "error_report.h"
#include "malloc.h"
#include "parser.h"
#include "stderr_capture.h"
#include "tree_places.h"

namespace {

struct run_result {
    int status;
    std::string out;
    std::string err;
};

run_result run(const std::string& text, parse_options options) {
    run_result result = {};
    char* data = nullptr;
    size_t length = 0;
    result.err = stderr_of([&] {
        FILE* out = open_memstream(&data, &length);
        result.status = parse_run((const uint8_t*)text.data(), (int)text.size(), options, out);
        fclose(out);
    });
    result.out.assign(data, length);
    free(data);
    malloc_class_arena_reset();
    return result;
}

// Without reports, the error limit still ends the run: the document says it
// stopped and holds the errors before the limit; nothing goes to stderr.
TEST(ParseRun, ErrorLimitWithoutReports) {
    const std::string text = "return x\nreturn 1\nreturn y\nreturn 2\nreturn z\n";
    const struct {
        uint32_t max_errors;
        int errors;
        bool stopped;
    } cases[] = {{1, 1, true}, {2, 2, true}, {3, 3, false}, {0, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max_errors);
        parse_options options = {"f.c", PARSE_OUTPUT_JSON, false, false, true, c.max_errors};
        run_result result = run(text, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "");
        const std::string stopped = c.stopped ? "\"stopped\": true}\n" : "\"stopped\": false}\n";
        ASSERT_GE(result.out.size(), stopped.size());
        EXPECT_EQ(result.out.substr(result.out.size() - stopped.size()), stopped);
        int errors = 0;
        for (size_t at = result.out.find("\n  {\"offset\""); at != std::string::npos;
             at = result.out.find("\n  {\"offset\"", at + 1)) {
            errors++;
        }
        EXPECT_EQ(errors, c.errors);
    }
}

// No binding may take a failed check for the input's when no parse runs,
// nor after a parse was abandoned.
TEST(ParseRun, NoInputFailureOutsideAParse) {
    EXPECT_FALSE(parse_run_input_failure());
    parse_run_abandon();
    EXPECT_FALSE(parse_run_input_failure());
}

// An if without else has no else place; one with it has both offsets.
TEST(TreePlaces, ElsePlaces) {
    const struct {
        const char* text;
        int else_offset, branch_start;
    } cases[] = {
        {"if (1) return 2", -1, -1},
        {"if (1) return 2 else return 3", 16, 21},
        {"if (1) return 2\n\telse\n\n  return 3", 17, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        const uint8_t* buf = (const uint8_t*)text.data();
        token_reader reader = {false, {}, {buf, 0, (int)text.size()}};
        malloc_class_arena_reset();
        statement* tree = parse_statement(&reader);
        ASSERT_EQ(tree->type, STATEMENT_IF_ELSE);
        else_place place = else_place_of(buf, (int)text.size(), tree->statement_if_else);
        EXPECT_EQ(place.else_offset, c.else_offset);
        EXPECT_EQ(place.branch_start, c.branch_start);
    }
    malloc_class_arena_reset();
}

// The C library's form of a failed check, with the parts that may be empty
// left out along with their separators.
TEST(AssertReport, OmitsEmptyParts) {
    const char* saved = program_invocation_short_name;
    const struct {
        const char* program;
        const char* function;
        const char* report;
    } cases[] = {
        {"prog", "f", "prog: a.cpp:7: f: Assertion `x' failed.\n"},
        {"prog", "", "prog: a.cpp:7: Assertion `x' failed.\n"},
        {"", "f", "a.cpp:7: f: Assertion `x' failed.\n"},
        {"", "", "a.cpp:7: Assertion `x' failed.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        program_invocation_short_name = (char*)c.program;
        std::string err = stderr_of([&] { assert_report("x", "a.cpp", 7, c.function); });
        program_invocation_short_name = (char*)saved;
        EXPECT_EQ(err, c.report);
    }
}

// A report counted from its offset alone, as write_located_error's with the
// place given.
TEST(ErrorReport, PlaceFromTheOffset) {
    const std::string text = "return 1\n  return x\n";
    const uint8_t* buf = (const uint8_t*)text.data();
    std::string alone = stderr_of([&] {
        write_error_report(stderr, "f.c", buf, (int)text.size(), 18, "the message", false);
    });
    std::string located = stderr_of([&] {
        write_located_error(stderr, "f.c", buf, (int)text.size(), 18, source_place_of(buf, 18),
                            "the message", nullptr, false);
    });
    EXPECT_EQ(alone, located);
    EXPECT_EQ(alone.substr(0, alone.find('\n')), "f.c:2:10: error: the message");
}

// The error limit's line, plain and in colour.
TEST(ErrorReport, TooManyErrors) {
    std::string plain = stderr_of([] { write_too_many_errors(stderr, "f.c", 3, false); });
    EXPECT_EQ(plain, "f.c: error: too many errors, stopping after 3\n");
    std::string colored = stderr_of([] { write_too_many_errors(stderr, "f.c", 3, true); });
    EXPECT_NE(colored, plain);
    std::string bare;
    for (size_t i = 0; i < colored.size(); i++) {
        if (colored[i] == '\x1b') {
            i = colored.find('m', i);
            ASSERT_NE(i, std::string::npos);
            continue;
        }
        bare += colored[i];
    }
    EXPECT_EQ(bare, plain);
}

}  // namespace
