// The report of a failed check: its one format, and the hosted bindings'
// writing of it on standard error.
#include "assert_report.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "assert_hosted.h"

int assert_report_format(char* out, size_t size, const char* program, const char* condition,
                         const char* file, unsigned int line, const char* function) {
    return snprintf(out, size, "%s%s%s:%u: %s%sAssertion `%s' failed.", program,
                    program[0] ? ": " : "", file, line, function, function[0] ? ": " : "",
                    condition);
}

void assert_report(const char* condition, const char* file, unsigned int line,
                   const char* function) {
    const char* program = program_invocation_short_name;
    char shown[512];
    int length =
        assert_report_format(shown, sizeof shown, program, condition, file, line, function);
    // A report longer than the buffer (a long condition) is formatted again
    // whole; with no memory for that, what fitted is written.
    char* whole = nullptr;
    if (length >= (int)sizeof shown) {
        whole = (char*)malloc((size_t)length + 1);
        if (whole) {
            (void)assert_report_format(whole, (size_t)length + 1, program, condition, file, line,
                                       function);
        }
    }
    fprintf(stderr, "%s\n", whole ? whole : shown);
    free(whole);
}
