// minicc-parse's binding of the fatal check. A check that fails because of
// the input (a syntax error, the nesting limit, a tree too large for the
// store) has been reported at its place in the source; any other is a fault
// inside minicc and gets the C library's report. Either way the run ends with
// status 1, and exit flushes what is buffered.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "assert_hosted.h"
#include "parse_run.h"

void assert_fail(const char* condition, const char* file, unsigned int line, const char* function) {
    if (!parse_run_input_failure()) {
        assert_report(condition, file, line, function);
        exit(1);
    }
    // The output is complete: as at the end of a whole file, a document that
    // could not all be written (a full disk) is said to be lost.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "write(stdout): %s\n", strerror(errno));
    }
    exit(1);
}
