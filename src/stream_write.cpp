#include "stream_write.h"

#include <string.h>

#include "string_unparse.h"

void write_text(FILE* out, const char* text) { fwrite_unlocked(text, 1, strlen(text), out); }

void write_decimal(FILE* out, uint32_t n) {
    char digits[10];
    fwrite_unlocked(digits, 1, (size_t)unparse_base10_unsigned(digits, n, 0, ' '), out);
}
