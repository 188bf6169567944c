// Hosted binding of the fatal check: the C library's assertion report, then an
// orderly exit with status 1, so that buffered output is flushed and no core
// dump or signal follows a syntax error.
#include "assert_hosted.h"

#include <stdlib.h>

void assert_fail(const char* condition, const char* file, unsigned int line, const char* function) {
    assert_report(condition, file, line, function);
    exit(1);
}
