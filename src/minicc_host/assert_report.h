// The report of a failed check, one format for every binding of the fatal
// check: the hosted ones write it on standard error, the web one hands it to
// the page.
#pragma once

#include <stddef.h>

// Formats the report in the C library's form,
// "PROGRAM: FILE:LINE: FUNCTION: Assertion `CONDITION' failed." without a line
// end; an empty program or function name leaves out its part and its ": ".
// Writes into out[0, size) as snprintf does (cut to fit, NUL-terminated if
// size is above 0) and returns the length of the whole report.
int assert_report_format(char* out, size_t size, const char* program, const char* condition,
                         const char* file, unsigned int line, const char* function);
