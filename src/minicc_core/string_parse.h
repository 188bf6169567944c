// Decimal integers read from NUL-terminated text. The arithmetic wraps modulo
// the width of the result; nothing reports overflow.
#pragma once

#include <stdint.h>

// 0 to 9 for '0' to '9'; -1 for every other character.
int parse_base10_digit(char c);

// An optional '-' and then digits; stores the value in *n and returns the
// position of the first character not used.
const char* parse_base10(const char* s, int* n);
const char* parse_base10_64(const char* s, int64_t* n);
