// Diagnostic output: the one-character output hook, raw printers and the
// formatted printer _printf. Every character goes out through print_char.
#pragma once

#include <stdint.h>
#include <stdio.h>

// The output hook, defined here so that every module that writes carries the
// same one. The hosted build writes to standard error; the result of the
// write is not consulted. The unlocked put is a store into the stream's
// buffer, inlined, where fputc is a call that takes the stream's lock for
// each character; there is one thread. A command that writes much gives
// standard error a large buffer (minicc-parse does). stderr is read at each
// call: a caller may point it at another stream for a while (the fuzz
// targets capture the library's diagnostics so).
inline void print_char(char c) { (void)putc_unlocked(c, stderr); }

// The first length characters, NULs included; nothing for length <= 0.
void print_string(const char* s, int length);
void print_bytes(const uint8_t* s, int length);
// The low 8 bits of each of the length 16-bit units.
void print_chars(const uint16_t* s, int length);
// Up to the terminating NUL, which is not written.
void print_cstring(const char* s);

// Writes format with each directive replaced by its rendering. A directive is
// '%', any number of fill-and-pad groups, then one of the conversions
//   u uint32_t   d int32_t   l int64_t   x uint32_t, hexadecimal
//   p pointer, "0x" and hexadecimal   s string   c character   % itself
// A group is a fill character followed by an optional signed pad length, or a
// pad length starting with '1' to '9' and a blank fill; the last group counts.
// Numbers are right-aligned in pad length characters, the fill before a '-'.
void _printf(const char* format, ...);
