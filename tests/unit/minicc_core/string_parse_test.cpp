#include "string_parse.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

namespace {

TEST(ParseBase10Digit, EveryByte) {
    for (int b = 0; b < 256; b++) {
        char c = (char)b;
        int expected = b >= '0' && b <= '9' ? b - '0' : -1;
        EXPECT_EQ(parse_base10_digit(c), expected) << "byte 0x" << std::hex << b;
    }
}

// A text, the value read from it and how many characters were used.
template <typename T>
struct parse_case {
    const char* text;
    T value;
    int used;
};

// Cases that read the same in both widths.
const parse_case<int64_t> common_cases[] = {
    {"0", 0, 1},
    {"9", 9, 1},
    {"10", 10, 2},
    {"123abc", 123, 3},
    {"007", 7, 3},
    {"-0", 0, 2},
    {"-7", -7, 2},
    {"-10x", -10, 3},
    {"", 0, 0},
    {"abc", 0, 0},
    {"+5", 0, 0},
    {" 5", 0, 0},
    {"-", 0, 1},
    {"--5", 0, 1},
    {"- 5", 0, 1},
    {"5-3", 5, 1},
    {"12 34", 12, 2},
    {"1/", 1, 1},
    {"1:", 1, 1},
    {"42\x80", 42, 2},
    {"42\xff", 42, 2},
    {"\xb5", 0, 0},
    {"000000000000000000000000000001", 1, 30},
    {"-2147483647", -2147483647, 11},
};

TEST(ParseBase10, Cases) {
    const parse_case<int> cases[] = {
        {"2147483647", 2147483647, 10},
        {"2147483648", -2147483647 - 1, 10},
        {"-2147483648", -2147483647 - 1, 11},
        {"-2147483649", 2147483647, 11},
        {"4294967295", -1, 10},
        {"4294967296", 0, 10},
        {"4294967306", 10, 10},
        {"-4294967295", 1, 11},
        {"42949672950", -10, 11},
        {"99999999999999999999", 1661992959, 20},
    };
    auto check = [](const char* text, int value, int used) {
        int n = 12345;
        const char* end = parse_base10(text, &n);
        EXPECT_EQ(n, value) << "parse_base10(\"" << text << "\")";
        EXPECT_EQ(end - text, used) << "parse_base10(\"" << text << "\")";
    };
    for (const auto& c : common_cases) check(c.text, (int)c.value, c.used);
    for (const auto& c : cases) check(c.text, c.value, c.used);
}

TEST(ParseBase10Bits64, Cases) {
    const int64_t min = INT64_MIN;
    const parse_case<int64_t> cases[] = {
        {"2147483648", 2147483648, 10},          {"-2147483649", -2147483649, 11},
        {"4294967296", 4294967296, 10},          {"9223372036854775807", INT64_MAX, 19},
        {"9223372036854775808", min, 19},        {"-9223372036854775808", min, 20},
        {"-9223372036854775809", INT64_MAX, 20}, {"18446744073709551615", -1, 20},
        {"18446744073709551616", 0, 20},         {"18446744073709551626", 10, 20},
        {"-18446744073709551615", 1, 21},        {"184467440737095516150", -10, 21},
    };
    auto check = [](const char* text, int64_t value, int used) {
        int64_t n = 12345;
        const char* end = parse_base10_64(text, &n);
        EXPECT_EQ(n, value) << "parse_base10_64(\"" << text << "\")";
        EXPECT_EQ(end - text, used) << "parse_base10_64(\"" << text << "\")";
    };
    for (const auto& c : common_cases) check(c.text, c.value, c.used);
    for (const auto& c : cases) check(c.text, c.value, c.used);
}

// The value of a string of decimal digits modulo 2^64: strtoull is exact up to
// 19 digits, and a longer string is its head * 10^19 plus its last 19 digits.
uint64_t digits_mod_2_64(const char* digits, size_t length) {
    char chunk[20];
    if (length <= 19) {
        memcpy(chunk, digits, length);
        chunk[length] = '\0';
        return strtoull(chunk, nullptr, 10);
    }
    uint64_t head = digits_mod_2_64(digits, length - 19);
    return head * 10000000000000000000ull + digits_mod_2_64(digits + length - 19, 19);
}

// Characters that end a number: the text's own end, non-digits and bytes with
// the high bit set.
const char terminators[] = {'\0', 'x', '-', '+', ' ', '/', ':', '\n', (char)0x80, (char)0xff};

// Random texts of random digit strings, up to twice the digits that a 64-bit
// value holds, with an optional sign and one terminator, read in both widths.
// In range, the value must be exactly what strtoll reads; beyond it, the
// magnitude wraps modulo the width and the sign applies to the wrapped value.
TEST(ParseBase10, RandomSweepAgainstStrtoull) {
    std::mt19937_64 random(20240601);
    char text[48];
    const int count = 1000000;
    for (int i = 0; i < count; i++) {
        uint64_t bits = random();
        int length = 1 + (int)(bits % 40);
        bool negative = (bits >> 8) & 1;
        char terminator = terminators[(bits >> 16) % sizeof terminators];
        int p = 0;
        if (negative) text[p++] = '-';
        const char* digits = text + p;
        uint64_t digit_bits = random();
        for (int d = 0; d < length; d++) {
            if (d % 16 == 0) digit_bits = random();
            text[p++] = (char)('0' + (digit_bits & 0xF) % 10);
            digit_bits >>= 4;
        }
        text[p] = terminator;
        text[p + 1] = '\0';

        uint64_t magnitude = digits_mod_2_64(digits, length);
        uint64_t expected = negative ? 0 - magnitude : magnitude;
        if (length <= 18) {
            // Where strtoll and the wrap rule agree, strtoll is the oracle.
            char copy[48];
            memcpy(copy, text, p);
            copy[p] = '\0';
            ASSERT_EQ((uint64_t)strtoll(copy, nullptr, 10), expected) << text;
        }

        int n32 = 12345;
        const char* end32 = parse_base10(text, &n32);
        ASSERT_EQ((uint32_t)n32, (uint32_t)expected) << "parse_base10(\"" << text << "\")";
        ASSERT_EQ(end32, text + p) << "parse_base10(\"" << text << "\")";

        int64_t n64 = 12345;
        const char* end64 = parse_base10_64(text, &n64);
        ASSERT_EQ((uint64_t)n64, expected) << "parse_base10_64(\"" << text << "\")";
        ASSERT_EQ(end64, text + p) << "parse_base10_64(\"" << text << "\")";
    }
}

// Every value that each width holds reads back exactly from its snprintf text,
// across all magnitudes (a random value shifted right by a random count).
TEST(ParseBase10, RandomSweepRoundTrip) {
    std::mt19937_64 random(7);
    char text[32];
    const int count = 1000000;
    for (int i = 0; i < count; i++) {
        uint64_t bits = random();
        int shift = (int)(random() % 64);
        int64_t v64 = (int64_t)(bits >> shift) * ((shift & 1) ? -1 : 1);
        if (shift == 0) v64 = (int64_t)bits;  // the whole range, both extremes' neighbourhood
        int len = snprintf(text, sizeof text, "%lld", (long long)v64);
        int64_t n64 = 0;
        ASSERT_EQ(parse_base10_64(text, &n64), text + len) << text;
        ASSERT_EQ(n64, v64) << text;

        int32_t v32 = (int32_t)(uint32_t)(bits >> (shift % 32 + 32));
        if (shift & 1) v32 = (int32_t)(0u - (uint32_t)v32);
        len = snprintf(text, sizeof text, "%d", v32);
        int n32 = 0;
        ASSERT_EQ(parse_base10(text, &n32), text + len) << text;
        ASSERT_EQ(n32, v32) << text;
    }
}

}  // namespace
