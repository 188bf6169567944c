/*
 * Checks the functions that count digits and render integers as padded decimal or hexadecimal
 * text, first with exact tables, then at digit-count boundaries, then with random sweeps against
 * snprintf. The rendering functions return the field's length and write no terminator, so buffers
 * are filled with '#' beforehand and the byte after the field must still hold it. Table rows go
 * through check; each sweep writes snprintf's text into its sweep object and then calls same,
 * which adds the padding and compares.
 */
#include "string_unparse.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>

namespace {

TEST(DigitsBase10, Boundaries) {
    // 10^k - 1 has k digits and 10^k has k + 1, for every k that fits.
    uint64_t power = 1;
    // Stops at 19 because 10^19 still fits in 64 bits and 10^20 does not.
    for (int k = 1; k <= 19; k++) {
        power *= 10;
        SCOPED_TRACE("k = " + std::to_string(k));
        EXPECT_EQ(digits_base10_64(power - 1), k) << power - 1;
        EXPECT_EQ(digits_base10_64(power), k + 1) << power;
        EXPECT_EQ(digits_base10_64(power + 1), k + 1) << power + 1;
        // The largest power of ten below 2^32 is 10^9, so the 32-bit function is checked for k = 1
        // to 9; beyond that the casts would cut the value.
        if (power <= UINT32_MAX) {
            EXPECT_EQ(digits_base10((uint32_t)(power - 1)), k) << power - 1;
            EXPECT_EQ(digits_base10((uint32_t)power), k + 1) << power;
        }
    }
    // Zero still takes one digit, and the loop misses it because its smallest value is 9.
    EXPECT_EQ(digits_base10(0), 1);
    EXPECT_EQ(digits_base10(UINT32_MAX), 10);
    EXPECT_EQ(digits_base10_64(0), 1);
    EXPECT_EQ(digits_base10_64(UINT32_MAX), 10);
    EXPECT_EQ(digits_base10_64(UINT64_MAX), 20);
}

// One rendering: the arguments and the exact field.
template <typename T>
struct unparse_case {
    T n;
    // A minimum width, not a limit: 12345 with len 3 still gives all five digits, and a zero or
    // negative len adds no padding.
    int len;
    char fill;
    const char* expected;
};

// Renders into a buffer of sentinels and checks the field, the result and that
// nothing after the field was written.
template <typename T>
void check(int (*unparse)(char*, T, int, char), const char* name, const unparse_case<T>& c) {
    char buf[80];
    memset(buf, '#', sizeof buf);
    // Taken from the expected text, so no row may contain a zero byte.
    int length = (int)strlen(c.expected);
    int result = unparse(buf, c.n, c.len, c.fill);
    std::string call = std::string(name) + "(" + std::to_string(c.n) + ", len " +
                       std::to_string(c.len) + ", fill '" + c.fill + "')";
    EXPECT_EQ(result, length) << call;
    EXPECT_EQ(std::string(buf, length), c.expected) << call;
    // A terminating zero written after the digits would fail here too, since the result is a bare
    // field and not a C string.
    EXPECT_EQ(buf[length], '#') << call << " wrote past its field";
}

TEST(UnparseBase10Unsigned, Cases) {
    // In the last row the literal is split before "5" because a hex escape takes in as many hex
    // digits as follow it; "\xff5" would be one oversized escape.
    const unparse_case<uint32_t> cases[] = {
        {0, 0, ' ', "0"},
        {9, 0, ' ', "9"},
        {10, 0, ' ', "10"},
        {42, 5, ' ', "   42"},
        {42, 2, ' ', "42"},
        {42, 3, '*', "*42"},
        {12345, 3, ' ', "12345"},
        {7, -3, '0', "7"},
        {7, INT32_MIN, '0', "7"},
        {0, 3, '0', "000"},
        {999999999, 0, ' ', "999999999"},
        {1000000000, 0, ' ', "1000000000"},
        {UINT32_MAX, 0, ' ', "4294967295"},
        {UINT32_MAX, 11, '0', "04294967295"},
        {5, 3, '\xff',
         "\xff\xff"
         "5"},
    };
    for (const auto& c : cases) check(unparse_base10_unsigned, "unparse_base10_unsigned", c);
}

TEST(UnparseBase10, Cases) {
    // The fill goes in front of the sign and the sign counts towards the width: -5 in 4 characters
    // with '0' is "00-5", not "-005". INT32_MIN takes 11 characters, so len 11 adds nothing and
    // len 12 adds one fill character.
    const unparse_case<int32_t> cases[] = {
        {0, 0, ' ', "0"},
        {-5, 4, '0', "00-5"},
        {-5, 0, '0', "-5"},
        {-5, -7, '0', "-5"},
        {-5, 2, '0', "-5"},
        {-5, 3, ' ', " -5"},
        {5, 4, '-', "---5"},
        {-9, 0, ' ', "-9"},
        {-10, 0, ' ', "-10"},
        {INT32_MAX, 0, ' ', "2147483647"},
        {INT32_MIN, 0, ' ', "-2147483648"},
        {INT32_MIN, 11, '0', "-2147483648"},
        {INT32_MIN, 12, '0', "0-2147483648"},
        {INT32_MIN + 1, 0, ' ', "-2147483647"},
    };
    for (const auto& c : cases) check(unparse_base10, "unparse_base10", c);
}

TEST(UnparseBase10Bits64, Cases) {
    // 4294967296 is 2^32, whose low 32 bits are all zero, so a value cut to 32 bits would show up
    // as "0".
    const unparse_case<int64_t> cases[] = {
        {0, 0, ' ', "0"},
        {INT64_MIN, 0, ' ', "-9223372036854775808"},
        {INT64_MAX, 0, ' ', "9223372036854775807"},
        {INT64_MIN + 1, 0, ' ', "-9223372036854775807"},
        {-1, 3, '0', "0-1"},
        {-1, -1, '0', "-1"},
        {4294967296, 0, ' ', "4294967296"},
        {-4294967296, 12, '.', ".-4294967296"},
        {999999999, 0, ' ', "999999999"},
        {1000000000, 0, ' ', "1000000000"},
        {999999999999999999, 0, ' ', "999999999999999999"},
        {1000000000000000000, 0, ' ', "1000000000000000000"},
        {INT64_MIN, 22, ' ', "  -9223372036854775808"},
    };
    for (const auto& c : cases) check(unparse_base10_64, "unparse_base10_64", c);
}

TEST(UnparseBase16, Cases) {
    // Digits are lowercase with no 0x prefix, and padding works as in decimal: 255 with len 4 and
    // '0' is "00ff".
    const unparse_case<uint32_t> cases[] = {
        {0, 0, ' ', "0"},
        {0, 3, '0', "000"},
        {9, 0, ' ', "9"},
        {10, 0, ' ', "a"},
        {15, 0, ' ', "f"},
        {16, 0, ' ', "10"},
        {255, 0, ' ', "ff"},
        {255, 4, '0', "00ff"},
        {0xABCD, 0, ' ', "abcd"},
        {0xABCD, 2, ' ', "abcd"},
        {0x0FFFFFFF, 0, ' ', "fffffff"},
        {0x10000000, 0, ' ', "10000000"},
        {UINT32_MAX, 0, ' ', "ffffffff"},
        {UINT32_MAX, -8, ' ', "ffffffff"},
        {0x1234, 8, '0', "00001234"},
    };
    for (const auto& c : cases) check(unparse_base16, "unparse_base16", c);
}

TEST(UnparseBase16Bits64, Cases) {
    const unparse_case<uint64_t> cases[] = {
        {0, 0, ' ', "0"},
        {0xFFFFFFFF, 0, ' ', "ffffffff"},
        {0x100000000, 0, ' ', "100000000"},
        {0x0FFFFFFFFFFFFFFF, 0, ' ', "fffffffffffffff"},
        {0x1000000000000000, 0, ' ', "1000000000000000"},
        {UINT64_MAX, 0, ' ', "ffffffffffffffff"},
        {0x123456789abcdef0, 0, ' ', "123456789abcdef0"},
        {0x1000, 8, '0', "00001000"},
    };
    for (const auto& c : cases) check(unparse_base16_64, "unparse_base16_64", c);
}

// Every hexadecimal digit count at its boundaries: 16^k - 1 has k digits and
// 16^k has k + 1.
TEST(UnparseBase16, DigitCountBoundaries) {
    char buf[32];
    // Stops at 15 because 16^16 is 2^64, and shifting a 64-bit value by 64 is undefined.
    for (int k = 1; k < 16; k++) {
        uint64_t power = 1ull << (4 * k);
        EXPECT_EQ(unparse_base16_64(buf, power - 1, 0, ' '), k) << std::hex << power - 1;
        EXPECT_EQ(unparse_base16_64(buf, power, 0, ' '), k + 1) << std::hex << power;
        // At k = 8 the power is 2^32, which the cast to uint32_t would turn into 0.
        if (k < 8) {
            EXPECT_EQ(unparse_base16(buf, (uint32_t)(power - 1), 0, ' '), k) << power - 1;
            EXPECT_EQ(unparse_base16(buf, (uint32_t)power, 0, ' '), k + 1) << power;
        }
    }
}

// A field much wider than any number: every fill character, then the digits.
TEST(UnparseBase10, WideField) {
    char buf[1002];
    buf[1000] = '#';
    // Fatal on a wrong length, since the checks below read buf, which is not initialised apart
    // from its sentinel. "-42" takes 3 of the 1000 characters, which leaves 997 for the fill.
    ASSERT_EQ(unparse_base10(buf, -42, 1000, '0'), 1000);
    EXPECT_EQ(std::string(buf, 997), std::string(997, '0'));
    EXPECT_EQ(std::string(buf + 997, 3), "-42");
    EXPECT_EQ(buf[1000], '#');
}

// The state of a random sweep. Its oracle is snprintf's text of the value,
// without padding, with the fill characters before it, sign included, up to
// len characters.
struct sweep {
    // The fixed seed makes a failure repeatable, and both sweeps start from the same random
    // sequence.
    std::mt19937_64 random{20240602};
    // The caller must write the plain text of the value here before each call of same, which reads
    // it but does not produce it.
    char oracle[32];
    char expected[64];
    char buf[64];

    // A random value of any magnitude: random bits shifted right by a random count.
    uint64_t value() { return random() >> (random() % 64); }
    // Ranges from -4 to 25, so it covers negative widths, widths shorter than the number and
    // widths beyond the longest 20-character text.
    int len() { return (int)(random() % 30) - 4; }
    // The literal holds six characters before its terminator, so the modulus must change along
    // with it.
    char fill() { return "0 -x*\xff"[random() % 6]; }

    // Renders with unparse and compares the field against the oracle's.
    template <typename T>
    bool same(int (*unparse)(char*, T, int, char), T n, int len, char fill) {
        int digits = (int)strlen(oracle);
        int length = len > digits ? len : digits;
        // For -42 with len 6 and fill '0', digits is 3 and length is 6: three zeros, then "-42".
        // When len is no larger than digits, this fills zero bytes.
        memset(expected, fill, length - digits);
        memcpy(expected + length - digits, oracle, digits);
        memset(buf, '#', sizeof buf);
        int result = unparse(buf, n, len, fill);
        bool ok = result == length && memcmp(buf, expected, length) == 0 && buf[length] == '#';
        if (!ok) {
            // The reported result may itself be wrong, so buf is printed only when the result is a
            // length that lies inside it.
            ADD_FAILURE() << "n " << n << " len " << len << " fill '" << fill << "': got \""
                          << std::string(buf, result > 0 && result < 64 ? result : 0) << "\" ("
                          << result << "), expected \"" << std::string(expected, length) << "\"";
        }
        return ok;
    }
};

const int sweep_count = 1000000;

TEST(UnparseBase10, RandomSweepAgainstSnprintf) {
    sweep s;
    for (int i = 0; i < sweep_count; i++) {
        uint64_t v = s.value();
        int len = s.len();
        char fill = s.fill();
        // Takes the high half if it has any bits set and the whole value otherwise, so small
        // values stay small and u is 0 only when v is 0. For example, 0x500000007 gives 5.
        uint32_t u = (uint32_t)(v >> 32 ? v >> 32 : v);
        int32_t d = (int32_t)u;
        int64_t l = (int64_t)v * ((i & 1) ? -1 : 1);

        // The oracle is rewritten before each group of checks; digits_base10 below relies on this
        // unsigned text, so it must run before the signed text replaces it.
        snprintf(s.oracle, sizeof s.oracle, "%u", u);
        ASSERT_TRUE(s.same(unparse_base10_unsigned, u, len, fill)) << "unparse_base10_unsigned";
        ASSERT_EQ(digits_base10(u), (int)strlen(s.oracle)) << u;
        snprintf(s.oracle, sizeof s.oracle, "%d", d);
        ASSERT_TRUE(s.same(unparse_base10, d, len, fill)) << "unparse_base10";
        snprintf(s.oracle, sizeof s.oracle, "%lld", (long long)l);
        ASSERT_TRUE(s.same(unparse_base10_64, l, len, fill)) << "unparse_base10_64";
        snprintf(s.oracle, sizeof s.oracle, "%llu", (unsigned long long)v);
        // Counts the digits of v, not of l, so values above INT64_MAX are covered as well.
        ASSERT_EQ(digits_base10_64(v), (int)strlen(s.oracle)) << v;
    }
}

TEST(UnparseBase16, RandomSweepAgainstSnprintf) {
    sweep s;
    for (int i = 0; i < sweep_count; i++) {
        uint64_t v = s.value();
        int len = s.len();
        char fill = s.fill();
        uint32_t x = (uint32_t)(v >> 32 ? v >> 32 : v);
        // %x gives lowercase digits without a prefix, the same form that unparse_base16 must
        // produce.
        snprintf(s.oracle, sizeof s.oracle, "%x", x);
        ASSERT_TRUE(s.same(unparse_base16, x, len, fill)) << "unparse_base16";
        snprintf(s.oracle, sizeof s.oracle, "%llx", (unsigned long long)v);
        ASSERT_TRUE(s.same(unparse_base16_64, v, len, fill)) << "unparse_base16_64";
    }
}

}  // namespace
