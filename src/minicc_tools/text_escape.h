// Text from the input made safe to show: token text between single quotes
// (bytes 0x20-0x7E as they are, but '\' and '\'' with a backslash before
// them; every other byte as \xHH), and text shown as it reads (a source
// line, a file name), where only what a terminal would act on is escaped.
#pragma once

#include <stdint.h>
#include <stdio.h>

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

// One character of text shown as it reads: printable ASCII and valid UTF-8
// from U+00A0 up as they are; control bytes, DEL, the C1 controls
// (U+0080-U+009F) and bytes that are no valid UTF-8 as \xHH, one escape a
// byte. A tab stays a tab where keep_tab says so.
struct shown_char {
    int bytes;    // the input bytes it stands for, 1 to 4
    int length;   // the characters of text
    int columns;  // the columns it takes on a terminal (a tab counts one)
    char text[4];
};

shown_char shown_char_slowly(const uint8_t* p, const uint8_t* end, bool keep_tab);

// The character that starts at p, before end (p < end). Inline for the
// common printable byte: a report measures its line a character at a time.
inline shown_char shown_char_at(const uint8_t* p, const uint8_t* end, bool keep_tab) {
    if (*p >= 0x20 && *p < 0x7f) return {1, 1, 1, {(char)*p}};
    return shown_char_slowly(p, end, keep_tab);
}

// [start, end) shown as it reads, tabs escaped too, on a stdio stream.
void write_shown(FILE* out, const uint8_t* start, const uint8_t* end);

// The shown form of a NUL-terminated text as a new NUL-terminated string
// from malloc, or null if there is no memory for it.
char* shown_copy(const char* text);
