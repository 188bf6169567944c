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
