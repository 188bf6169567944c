// What the commands' entry files share about their command lines and their
// standard output: the report of a wrong command line, text written on
// standard output as the run's result, and the error limit.
#pragma once

#include <stdint.h>

// How many errors minicc-parse -k and minicc-format report before they stop:
// the rest of a broken file is rarely worth reading once this many are shown.
constexpr uint32_t default_max_errors = 20;

// "PROGRAM: PROBLEM 'ARGUMENT'" (no quoted part when argument is null), then
// the usage text, on standard error; returns the exit status 1.
int wrong_usage(const char* program, const char* problem, const char* argument, const char* usage);

// Flushes standard output, the run's result: if a write failed, now or
// before (write_errno: the errno of a failed write seen earlier, 0 for none),
// one line "write(stdout): CAUSE" on standard error with the cause the write
// gave, and status 1; otherwise status.
int stdout_written(int status, int write_errno);

// text on standard output, flushed: 0, or 1 as stdout_written says.
int write_stdout_text(const char* text);
