// Token text shown between single quotes: bytes 0x20-0x7E as they are, but
// '\' and '\'' with a backslash before them; every other byte as \xHH.
#pragma once

#include <stdint.h>

#include "stream_write.h"

// Writes the escaped form of one byte into out (at most 4 characters, no
// terminator) and returns its length.
int escape_byte(uint8_t byte, char* out);

// The escaped text of [start, end) on a stream.
void write_escaped(stream_writer* out, const uint8_t* start, const uint8_t* end);

// The escaped text of [start, end) as a NUL-terminated string of at most
// capacity - 1 characters; a text that does not fit is cut after whole
// escapes and ends with "...". capacity must be at least 8.
void escape_into(const uint8_t* start, const uint8_t* end, char* out, int capacity);
