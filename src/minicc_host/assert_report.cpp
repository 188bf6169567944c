// The C library's form of an assertion report, for the hosted bindings of the
// fatal check.
#include <errno.h>
#include <stdio.h>

#include "assert_hosted.h"

void assert_report(const char* condition, const char* file, unsigned int line,
                   const char* function) {
    const char* program = program_invocation_short_name;
    fprintf(stderr, "%s%s%s:%u: %s%sAssertion `%s' failed.\n", program, program[0] ? ": " : "",
            file, line, function, function[0] ? ": " : "", condition);
}
