// Integers rendered as decimal or hexadecimal text, right-aligned in a field
// of at least len characters padded on the left with fill. The fill comes
// before a '-'. No terminator is written; the result is the field's length.
#pragma once

#include <stdint.h>

int digits_base10(uint32_t n);     // 1 to 10
int digits_base10_64(uint64_t n);  // 1 to 20

int unparse_base10_unsigned(char* s, uint32_t n, int len, char fill);
int unparse_base10(char* s, int32_t n, int len, char fill);
int unparse_base10_64(char* s, int64_t n, int len, char fill);
int unparse_base16(char* s, uint32_t n, int len, char fill);  // lowercase, no prefix
int unparse_base16_64(char* s, uint64_t n, int len, char fill);
