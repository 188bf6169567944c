#include "command_line.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

int wrong_usage(const char* program, const char* problem, const char* argument, const char* usage) {
    fprintf(stderr, "%s: %s%s%s%s\n%s", program, problem, argument ? " '" : "",
            argument ? argument : "", argument ? "'" : "", usage);
    return 1;
}

int stdout_written(int status, int write_errno) {
    if (fflush(stdout) != 0 && write_errno == 0) write_errno = errno;
    if (write_errno == 0 && !ferror(stdout)) return status;
    // A stream that failed before and has nothing left to write gives no
    // cause now: the last failed call's errno is the best one left.
    if (write_errno == 0) write_errno = errno ? errno : EIO;
    fprintf(stderr, "write(stdout): %s\n", strerror(write_errno));
    return 1;
}

int write_stdout_text(const char* text) {
    // A text larger than the stream's buffer is written by fputs itself,
    // whose errno is the cause.
    int write_errno = fputs(text, stdout) == EOF ? errno : 0;
    return stdout_written(0, write_errno);
}
