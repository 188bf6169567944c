/*
 * Each renderer counts the digits first, which settles the field's length before anything is
 * written. unparse_prefix then lays the fill and any '-' at the left, and the renderer writes the
 * digits from the last place leftwards, lowest digit first, so nothing has to be reversed. The
 * caller's buffer must hold len characters or the digits and sign, whichever is more.
 */
#include "string_unparse.h"

// Digit counts by comparison with 10^k - 1, largest first: no division.
int digits_base10(uint32_t n) {
    if (n > 999999999u) return 10;
    if (n > 99999999u) return 9;
    if (n > 9999999u) return 8;
    if (n > 999999u) return 7;
    if (n > 99999u) return 6;
    if (n > 9999u) return 5;
    if (n > 999u) return 4;
    if (n > 99u) return 3;
    if (n > 9u) return 2;
    return 1;
}

int digits_base10_64(uint64_t n) {
    if (n > 9999999999999999999ull) return 20;
    if (n > 999999999999999999ull) return 19;
    if (n > 99999999999999999ull) return 18;
    if (n > 9999999999999999ull) return 17;
    if (n > 999999999999999ull) return 16;
    if (n > 99999999999999ull) return 15;
    if (n > 9999999999999ull) return 14;
    if (n > 999999999999ull) return 13;
    if (n > 99999999999ull) return 12;
    if (n > 9999999999ull) return 11;
    if (n > 999999999ull) return 10;
    // At most 999999999 is left here, so the cast loses nothing.
    return digits_base10((uint32_t)n);
}

static int digits_base16(uint32_t n) {
    if (n > 0xFFFFFFFu) return 8;
    if (n > 0xFFFFFFu) return 7;
    if (n > 0xFFFFFu) return 6;
    if (n > 0xFFFFu) return 5;
    if (n > 0xFFFu) return 4;
    if (n > 0xFFu) return 3;
    if (n > 0xFu) return 2;
    return 1;
}

static int digits_base16_64(uint64_t n) {
    for (int digits = 16; digits > 8; digits--) {
        // The shift drops the lower digits - 1 places: 0x100000000 >> 32 is 1, so it has 9 digits.
        if (n >> (4 * (digits - 1))) return digits;
    }
    return digits_base16((uint32_t)n);
}

// Writes the fill and the sign; returns the field length. The digits then go
// to the field's last `digits` places.
static int unparse_prefix(char* s, int digits, bool negative, int len, char fill) {
    int needed = digits + (negative ? 1 : 0);
    // A len that is too small, zero or negative yields to needed, so a number is never cut. For
    // -42 with len 5 and fill '0', needed is 3 and the field reads "00-42".
    int field = len > needed ? len : needed;
    int i = 0;
    for (; i < field - needed; i++) s[i] = fill;
    if (negative) s[i] = '-';
    return field;
}

static const char hex_digits[] = "0123456789abcdef";

int unparse_base10_unsigned(char* s, uint32_t n, int len, char fill) {
    int digits = digits_base10(n);
    int field = unparse_prefix(s, digits, false, len, fill);
    // The loop runs by digit count, not until n is 0, so 0 still gives one '0'.
    for (int i = field - 1; i >= field - digits; i--, n /= 10) s[i] = (char)('0' + n % 10);
    return field;
}

int unparse_base10(char* s, int32_t n, int len, char fill) {
    bool negative = n < 0;
    // Negated as unsigned because -2147483648 has no positive int32_t; here it becomes 2147483648.
    uint32_t magnitude = negative ? 0u - (uint32_t)n : (uint32_t)n;
    int digits = digits_base10(magnitude);
    int field = unparse_prefix(s, digits, negative, len, fill);
    for (int i = field - 1; i >= field - digits; i--, magnitude /= 10) {
        s[i] = (char)('0' + magnitude % 10);
    }
    return field;
}

int unparse_base10_64(char* s, int64_t n, int len, char fill) {
    bool negative = n < 0;
    // The cast makes the subtraction 64 bits wide, although 0u is narrower.
    uint64_t magnitude = negative ? 0u - (uint64_t)n : (uint64_t)n;
    int digits = digits_base10_64(magnitude);
    int field = unparse_prefix(s, digits, negative, len, fill);
    for (int i = field - 1; i >= field - digits; i--, magnitude /= 10) {
        s[i] = (char)('0' + magnitude % 10);
    }
    return field;
}

int unparse_base16(char* s, uint32_t n, int len, char fill) {
    int digits = digits_base16(n);
    int field = unparse_prefix(s, digits, false, len, fill);
    for (int i = field - 1; i >= field - digits; i--, n >>= 4) s[i] = hex_digits[n & 0xF];
    return field;
}

int unparse_base16_64(char* s, uint64_t n, int len, char fill) {
    int digits = digits_base16_64(n);
    int field = unparse_prefix(s, digits, false, len, fill);
    for (int i = field - 1; i >= field - digits; i--, n >>= 4) s[i] = hex_digits[n & 0xF];
    return field;
}
