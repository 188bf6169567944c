// Hosted binding of the fatal check: the C library's assertion report, then an
// orderly exit with status 1, so that buffered output is flushed and no core
// dump or signal follows a syntax error.
#include "assert_hosted.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

void assert_fail(const char* condition, const char* file, unsigned int line, const char* function) {
    const char* program = program_invocation_short_name;
    fprintf(stderr, "%s%s%s:%u: %s%sAssertion `%s' failed.\n", program, program[0] ? ": " : "",
            file, line, function, function[0] ? ": " : "", condition);
    exit(1);
}
