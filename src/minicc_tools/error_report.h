// Located error reports in the form compilers use:
//   FILE:LINE:COLUMN: error: MESSAGE
//       LINE | the source line as it stands
//            |     ^
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "source_place.h"

// offset is the byte the caret points at (size for the end of the input);
// color adds the SGR escapes of gcc's and clang's reports.
void write_error_report(FILE* out, const char* file_name, const uint8_t* buf, int size, int offset,
                        const char* message, bool color);

// The report, then, when note is not null, "FILE:LINE:COLUMN: note: NOTE" at
// the same place; place is offset's, counted by the caller.
void write_located_error(FILE* out, const char* file_name, const uint8_t* buf, int size, int offset,
                         source_place place, const char* message, const char* note, bool color);

struct reported_error;

// The report of an error as the tools give it: the report with the fix's
// text under the caret line where it shows, the note, and each related place
// as a "note:" report of its own.
void write_reported_error(FILE* out, const char* file_name, const uint8_t* buf, int size,
                          const reported_error* error, bool color);

// "FILE: error: too many errors, stopping after LIMIT", as a run ends at its
// error limit.
void write_too_many_errors(FILE* out, const char* file_name, uint32_t limit, bool color);
