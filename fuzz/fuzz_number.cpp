// Number text. From the input: a 64-bit value, a field length and a fill
// character, then a text. Every rendering of the value at every width must
// equal the C library's (snprintf) after the fill, fill the field exactly
// (the buffer has exactly the field's size), and read back with parse_base10
// or parse_base10_64 to the value. The text is read by both parsers and
// compared with a reading of its own.
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capture.h"
#include "string_parse.h"
#include "string_unparse.h"

enum width : uint32_t {
    WIDTH_U32,
    WIDTH_I32,
    WIDTH_I64,
    WIDTH_HEX32,
    WIDTH_HEX64,
};

static int unparse(width w, char* s, uint64_t v, int len, char fill) {
    switch (w) {
    case WIDTH_U32: return unparse_base10_unsigned(s, (uint32_t)v, len, fill);
    case WIDTH_I32: return unparse_base10(s, (int32_t)(uint32_t)v, len, fill);
    case WIDTH_I64: return unparse_base10_64(s, (int64_t)v, len, fill);
    case WIDTH_HEX32: return unparse_base16(s, (uint32_t)v, len, fill);
    case WIDTH_HEX64: return unparse_base16_64(s, v, len, fill);
    }
    abort();
}

static int oracle(width w, char* s, size_t n, uint64_t v) {
    switch (w) {
    case WIDTH_U32: return snprintf(s, n, "%" PRIu32, (uint32_t)v);
    case WIDTH_I32: return snprintf(s, n, "%" PRId32, (int32_t)(uint32_t)v);
    case WIDTH_I64: return snprintf(s, n, "%" PRId64, (int64_t)v);
    case WIDTH_HEX32: return snprintf(s, n, "%" PRIx32, (uint32_t)v);
    case WIDTH_HEX64: return snprintf(s, n, "%" PRIx64, v);
    }
    abort();
}

static void check_rendering(width w, uint64_t v, int len, char fill) {
    char digits[32];
    int needed = oracle(w, digits, sizeof digits, v);
    int field = len > needed ? len : needed;
    // Exactly the field: a write past it is an overflow that AddressSanitizer
    // reports.
    char* s = (char*)malloc((size_t)field);
    int written = unparse(w, s, v, len, fill);
    fuzz_check(written == field, "width %u value %" PRIu64 " len %d: length %d, expected %d",
               (unsigned)w, v, len, written, field);
    for (int i = 0; i < field - needed; i++) {
        fuzz_check(s[i] == fill, "width %u value %" PRIu64 " len %d: fill at %d is 0x%02x",
                   (unsigned)w, v, len, i, (uint8_t)s[i]);
    }
    fuzz_check(memcmp(s + field - needed, digits, (size_t)needed) == 0,
               "width %u value %" PRIu64 " len %d: '%.*s', expected '%s'", (unsigned)w, v, len,
               needed, s + field - needed, digits);
    free(s);

    // Decimal text reads back to the value at its own width.
    if (w == WIDTH_HEX32 || w == WIDTH_HEX64) return;
    if (w == WIDTH_I64) {
        int64_t back = 1;
        const char* stop = parse_base10_64(digits, &back);
        fuzz_check(back == (int64_t)v && stop == digits + needed,
                   "'%s' reads back as %" PRId64 " after %td characters", digits, back,
                   stop - digits);
    } else {
        int back = 1;
        const char* stop = parse_base10(digits, &back);
        fuzz_check((uint32_t)back == (uint32_t)v && stop == digits + needed,
                   "'%s' reads back as %d after %td characters", digits, back, stop - digits);
        // The 64-bit parser reads 32-bit texts exactly.
        int64_t wide = 1;
        parse_base10_64(digits, &wide);
        int64_t exact = w == WIDTH_U32 ? (int64_t)(uint32_t)v : (int64_t)(int32_t)(uint32_t)v;
        fuzz_check(wide == exact, "'%s' reads as %" PRId64 " in 64 bits", digits, wide);
    }
}

// A reading of the text of its own: an optional '-', then digits, the value
// taken modulo 2^64 with the sign applied to the wrapped magnitude.
static void check_parse(const char* text) {
    const char* p = text;
    bool negative = *p == '-';
    if (negative) p++;
    uint64_t magnitude = 0;
    size_t digit_count = 0;
    for (; *p >= '0' && *p <= '9'; p++, digit_count++) {
        magnitude = magnitude * 10 + (uint64_t)(*p - '0');
    }
    uint64_t value = negative ? ~magnitude + 1 : magnitude;

    int n32 = 1;
    const char* stop32 = parse_base10(text, &n32);
    fuzz_check(stop32 == p, "'%s': parse_base10 stops at %td, expected %td", text, stop32 - text,
               p - text);
    fuzz_check((uint32_t)n32 == (uint32_t)value, "'%s': parse_base10 gives %d", text, n32);
    int64_t n64 = 1;
    const char* stop64 = parse_base10_64(text, &n64);
    fuzz_check(stop64 == p, "'%s': parse_base10_64 stops at %td", text, stop64 - text);
    fuzz_check((uint64_t)n64 == value, "'%s': parse_base10_64 gives %" PRId64, text, n64);
    // Where the text holds no more than 18 digits the C library agrees.
    if (digit_count > 0 && digit_count <= 18) {
        char* c_end = nullptr;
        long long c_value = strtoll(text, &c_end, 10);
        if (text[0] == '-' || (text[0] >= '0' && text[0] <= '9')) {
            fuzz_check(c_end == p && (int64_t)c_value == n64, "'%s': strtoll gives %lld", text,
                       c_value);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t head[10] = {};
    memcpy(head, data, size < sizeof head ? size : sizeof head);
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= (uint64_t)head[i] << (8 * i);
    int len = (int8_t)head[8];
    char fill = (char)head[9];
    static const width widths[] = {WIDTH_U32, WIDTH_I32, WIDTH_I64, WIDTH_HEX32, WIDTH_HEX64};
    // The edges of every width, tried with the same field.
    static const uint64_t edges[] = {0ull,
                                     9ull,
                                     10ull,
                                     0x7fffffffull,
                                     0x80000000ull,
                                     0xffffffffull,
                                     0x7fffffffffffffffull,
                                     0x8000000000000000ull,
                                     ~0ull};
    for (width w : widths) {
        check_rendering(w, v, len, fill);
        for (uint64_t edge : edges) {
            check_rendering(w, edge ^ (v & 1), len, fill);
        }
    }

    if (size > sizeof head) {
        size_t n = size - sizeof head;
        char* text = (char*)malloc(n + 1);
        memcpy(text, data + sizeof head, n);
        text[n] = '\0';
        check_parse(text);
        free(text);
    }
    return 0;
}
