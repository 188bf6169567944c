// The runs as the page and the language server use them (no reports on
// standard error).
#include "parse_run.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "malloc.h"
#include "stderr_capture.h"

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

}  // namespace
