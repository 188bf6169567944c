#include "assert_report.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "allocation_fault.h"
#include "assert_hosted.h"
#include "stderr_capture.h"

namespace {

struct format_case {
    const char* program;
    const char* function;
    const char* report;
};

// The web binding passes no program name; the C library leaves out the
// function's part when there is none.
const format_case format_cases[] = {
    {"minicc-parse", "expect_type",
     "minicc-parse: parser.cpp:40: expect_type: Assertion `token.type == type' failed."},
    {"", "expect_type", "parser.cpp:40: expect_type: Assertion `token.type == type' failed."},
    {"minicc", "", "minicc: parser.cpp:40: Assertion `token.type == type' failed."},
    {"", "", "parser.cpp:40: Assertion `token.type == type' failed."},
};

TEST(AssertReportTest, FormatsEachPartAndLeavesOutEmptyNames) {
    for (const format_case& c : format_cases) {
        char out[256];
        int length = assert_report_format(out, sizeof out, c.program, "token.type == type",
                                          "parser.cpp", 40, c.function);
        EXPECT_EQ(std::string(out), c.report);
        EXPECT_EQ(length, (int)strlen(c.report));
    }
}

TEST(AssertReportTest, CutsToTheBufferAndTellsTheWholeLength) {
    char out[12];
    int length = assert_report_format(out, sizeof out, "", "0", "parser.cpp", 40, "f");
    EXPECT_EQ(std::string(out), "parser.cpp:");
    EXPECT_EQ(length, (int)strlen("parser.cpp:40: f: Assertion `0' failed."));
}

// The hosted bindings write the same format on standard error, whole however
// long the condition, with one line end.
TEST(AssertReportTest, HostedReportIsTheFormatOnOneLineWhateverItsLength) {
    for (size_t size : {1, 400, 2000}) {
        std::string condition(size, 'x');
        std::string text = stderr_of([&] { assert_report(condition.c_str(), "a.cpp", 7, "g"); });
        EXPECT_EQ(text, fatal_report("a.cpp:7: g", condition.c_str()));
    }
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

// A report longer than the first buffer, with no memory for it whole: what
// fitted, on one line.
TEST(AssertReportTest, WithoutMemoryTheReportIsCutToTheBuffer) {
    std::string condition(2000, 'x');
    std::string whole = fatal_report("a.cpp:7: g", condition.c_str());
    each_allocation_failing([&](long n) {
        std::string text = stderr_of([&] {
            fail_allocation(n);
            assert_report(condition.c_str(), "a.cpp", 7, "g");
        });
        EXPECT_EQ(text, allocation_failed() ? whole.substr(0, 511) + "\n" : whole);
    });
}

}  // namespace
