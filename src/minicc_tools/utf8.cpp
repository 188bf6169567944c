/*
 * Decodes one multi-byte UTF-8 character, checking lengths and continuation bytes before it stores
 * anything.
 */
#include "utf8.h"

int utf8_sequence(const uint8_t* p, const uint8_t* end, uint32_t* code_point) {
    if (p >= end || p[0] < 0xc2 || p[0] > 0xf4) return 0;
    int length = p[0] < 0xe0 ? 2 : p[0] < 0xf0 ? 3 : 4;
    if (end - p < length) return 0;
    // Keeps the lead byte's payload bits: C3 A9 gives 3, then (3 << 6) | 0x29 = U+00E9.
    uint32_t c = p[0] & (0x7fu >> length);
    for (int i = 1; i < length; i++) {
        if ((p[i] & 0xc0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3fu);
    }
    // The shortest form only, and no surrogates or values past U+10FFFF.
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) return 0;
    *code_point = c;
    return length;
}
