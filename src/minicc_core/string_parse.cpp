#include "string_parse.h"

int parse_base10_digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// The magnitude accumulates in an unsigned integer, where wrapping is defined;
// the conversion to the signed result is modular as well.
const char* parse_base10(const char* s, int* n) {
    *n = 0;
    bool negative = *s == '-';
    if (negative) s++;
    uint32_t magnitude = 0;
    for (int digit; (digit = parse_base10_digit(*s)) != -1; s++) {
        magnitude = magnitude * 10 + (uint32_t)digit;
    }
    *n = (int)(negative ? 0u - magnitude : magnitude);
    return s;
}

const char* parse_base10_64(const char* s, int64_t* n) {
    *n = 0;
    bool negative = *s == '-';
    if (negative) s++;
    uint64_t magnitude = 0;
    for (int digit; (digit = parse_base10_digit(*s)) != -1; s++) {
        magnitude = magnitude * 10 + (uint64_t)digit;
    }
    *n = (int64_t)(negative ? 0u - magnitude : magnitude);
    return s;
}
