/*
 * Checks the exact bytes that _printf and the raw print functions write to stderr. Table rows pass
 * through run, which gives the argument its proper type and returns the captured output, and the
 * test compares that with the expected string. Other tests cover several arguments in one call,
 * 64-bit pointers, very long pads, and output that follows stderr when it is pointed elsewhere.
 * Expected texts are std::string because some of them contain NUL bytes.
 */
#include "printf.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "escaped_text.h"
#include "stderr_capture.h"

using namespace std::string_literals;

namespace {

// The type of the one argument that a case passes to _printf.
enum argument_kind : uint32_t { ARG_NONE, ARG_U32, ARG_I32, ARG_I64, ARG_PTR, ARG_STR, ARG_INT };

// A row carries at most one argument, held in value or string, and kind tells run which of them to
// pass and as what type.
struct printf_case {
    const char* format;
    argument_kind kind;
    // Wide enough for each integer kind: UINT32_MAX is stored as 4294967295 and INT32_MIN as a
    // negative number, and the cast in run restores the intended type.
    int64_t value;  // the argument for every kind but ARG_STR
    const char* string;
    std::string expected;
};

std::string run(const printf_case& c) {
    return stderr_of([&] {
        // The casts matter because the argument's width must be the one the directive takes.
        // Passing the int64_t unchanged for %d would hand over 8 bytes where 4 are expected.
        switch (c.kind) {
        case ARG_NONE: _printf(c.format); break;
        case ARG_U32: _printf(c.format, (uint32_t)c.value); break;
        case ARG_I32: _printf(c.format, (int32_t)c.value); break;
        case ARG_I64: _printf(c.format, c.value); break;
        case ARG_PTR:
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            _printf(c.format, (void*)(uintptr_t)c.value);
            break;
        case ARG_STR: _printf(c.format, c.string); break;
        // Used for %c, which takes an int and writes its low 8 bits: 321 is 0x141, so the output
        // is 0x41, the letter A.
        case ARG_INT: _printf(c.format, (int)c.value); break;
        }
    });
}

TEST(Printf, Directives) {
    // Padding counts the sign, and the fill goes in front of it: -42 under %05d is 3 characters,
    // so two zeros precede it, giving 00-42. The 0x of %p is not counted, so %08p writes 10
    // characters. A '-' directly after a fill character is the sign of the pad length, so %0-5d
    // has a pad of -5 and adds nothing. The pad 4294967306 is 2^32 + 10 and wraps to 10, and
    // 2147483648 wraps to a negative number.
    const printf_case cases[] = {
        // Plain text.
        {"abc", ARG_NONE, 0, nullptr, "abc"},
        {"", ARG_NONE, 0, nullptr, ""},
        {"line\n\ttab\r", ARG_NONE, 0, nullptr, "line\n\ttab\r"},
        {"\x80\xff", ARG_NONE, 0, nullptr, "\x80\xff"},
        // '%' takes no argument; fill and pad are ignored.
        {"%%", ARG_NONE, 0, nullptr, "%"},
        {"%5%", ARG_NONE, 0, nullptr, "%"},
        {"%0%", ARG_NONE, 0, nullptr, "%"},
        {"100%% sure", ARG_NONE, 0, nullptr, "100% sure"},
        // Decimal.
        {"%d", ARG_I32, -42, nullptr, "-42"},
        {"%5d", ARG_I32, -42, nullptr, "  -42"},
        {"%05d", ARG_I32, -42, nullptr, "00-42"},
        {"%3d", ARG_I32, -42, nullptr, "-42"},
        {"%2d", ARG_I32, -42, nullptr, "-42"},
        {"%d", ARG_I32, 0, nullptr, "0"},
        {"%d", ARG_I32, INT32_MAX, nullptr, "2147483647"},
        {"%d", ARG_I32, INT32_MIN, nullptr, "-2147483648"},
        {"%u", ARG_U32, 0, nullptr, "0"},
        {"%u", ARG_U32, UINT32_MAX, nullptr, "4294967295"},
        {"%10u", ARG_U32, 7, nullptr, "         7"},
        {"% 3u", ARG_U32, 7, nullptr, "  7"},
        {"%l", ARG_I64, INT64_MIN, nullptr, "-9223372036854775808"},
        {"%l", ARG_I64, INT64_MAX, nullptr, "9223372036854775807"},
        {"%022l", ARG_I64, INT64_MIN, nullptr, "00-9223372036854775808"},
        // 'l' is a conversion of its own, not a length modifier.
        {"%ld", ARG_I64, 7, nullptr, "7d"},
        {"%lu", ARG_I64, -1, nullptr, "-1u"},
        // Hexadecimal and pointers.
        {"%x", ARG_U32, 255, nullptr, "ff"},
        {"%08x", ARG_U32, 255, nullptr, "000000ff"},
        {"%x", ARG_U32, 0, nullptr, "0"},
        {"%x", ARG_U32, UINT32_MAX, nullptr, "ffffffff"},
        {"%x", ARG_U32, 0xABCDEF, nullptr, "abcdef"},
        {"%p", ARG_PTR, 4096, nullptr, "0x1000"},
        {"%08p", ARG_PTR, 4096, nullptr, "0x00001000"},
        {"%3p", ARG_PTR, 4096, nullptr, "0x1000"},
        {"%p", ARG_PTR, 0, nullptr, "0x0"},
        {"%3p", ARG_PTR, 0, nullptr, "0x  0"},
        {"%p", ARG_PTR, 0xFFFFFFFF, nullptr, "0xffffffff"},
        // Fill characters: any character that starts a group, the last group counts.
        {"%-5d", ARG_I32, 42, nullptr, "---42"},
        {"%0-5d", ARG_I32, 42, nullptr, "42"},
        {"%--5d", ARG_I32, 42, nullptr, "42"},
        {"%-d", ARG_I32, 42, nullptr, "42"},
        {"%y4x", ARG_U32, 10, nullptr, "yyya"},
        {"%0a5u", ARG_U32, 7, nullptr, "aaaa7"},
        {"%a5b3u", ARG_U32, 7, nullptr, "bb7"},
        {"%\xff"
         "3d",
         ARG_I32, 7, nullptr,
         "\xff\xff"
         "7"},
        {"%.4u", ARG_U32, 7, nullptr, "...7"},
        // A conversion character ends the directive even where a fill could stand.
        {"%abcu", ARG_INT, 65, nullptr, "Au"},
        // Pad lengths wrap as parse_base10 reads them.
        {"%4294967306d", ARG_I32, 42, nullptr, "        42"},
        {"%2147483648d", ARG_I32, 42, nullptr, "42"},
        {"%-2147483648d", ARG_I32, 42, nullptr, "42"},
        // Strings and characters ignore fill and pad.
        {"%s", ARG_STR, 0, "hello", "hello"},
        {"%5s", ARG_STR, 0, "ab", "ab"},
        {"[%s]", ARG_STR, 0, "", "[]"},
        {"%s", ARG_STR, 0, "%d", "%d"},
        {"%c", ARG_INT, 'A', nullptr, "A"},
        {"%3c", ARG_INT, 65, nullptr, "A"},
        {"%c", ARG_INT, 321, nullptr, "A"},
        {"%c", ARG_INT, -1, nullptr, "\xff"},
        {"[%c]", ARG_INT, 0, nullptr, "[\0]"s},
        {"[%c]", ARG_INT, 0x100, nullptr, "[\0]"s},
        // A directive cut off by the end of the format takes a uint32_t.
        {"x=%", ARG_U32, 7, nullptr, "x=7"},
        {"x=%", ARG_U32, UINT32_MAX, nullptr, "x=4294967295"},
        {"%08", ARG_U32, 42, nullptr, "00000042"},
        {"%5", ARG_U32, 42, nullptr, "   42"},
        {"%-", ARG_U32, 42, nullptr, "42"},
        {"%a", ARG_U32, 42, nullptr, "42"},
        {"%-8", ARG_U32, 42, nullptr, "------42"},
        // Text around directives.
        {"type=%s str=", ARG_STR, 0, "TOKEN_EOF", "type=TOKEN_EOF str="},
        {"token_type=%d\n", ARG_I32, 3, nullptr, "token_type=3\n"},
    };
    for (const printf_case& c : cases) {
        std::string got = run(c);
        // The comparison uses the raw bytes; escaping serves only the message, where control
        // characters and NULs would otherwise be unreadable.
        EXPECT_EQ(got, c.expected)
            << "_printf(\"" << escaped(c.format) << "\"): got \"" << escaped(got)
            << "\", expected \"" << escaped(c.expected) << "\"";
    }
}

// Arguments of different widths are taken in order, a 64-bit one between
// 32-bit ones included.
TEST(Printf, SeveralDirectives) {
    std::string got = stderr_of([] {
        // The int64_t casts and literal suffixes give each argument the width its directive reads.
        // If one were read too narrow or too wide, the values after it would come out wrong, and
        // %% must not use up an argument.
        _printf("%u|%l|%d|%x|%s|%c|%%|%p|%l|%3u", 1u, (int64_t)-2, (int32_t)-3, 0xbeefu, "str", 'z',
                (void*)0x10, INT64_MAX, 5u);
    });
    EXPECT_EQ(got, "1|-2|-3|beef|str|z|%|0x10|9223372036854775807|  5");
}

#if UINTPTR_MAX > 0xffffffffu
// A pointer is rendered whole, all of its 64 bits.
TEST(Printf, FullWidthPointer) {
    // The value 0x100000000 has its low 32 bits clear, so cutting the pointer to 32 bits would
    // print 0x0. Under %020p its 9 digits get 11 zeros in front, with 0x added outside the 20.
    const printf_case cases[] = {
        {"%p", ARG_PTR, (int64_t)0x123456789abcdef0, nullptr, "0x123456789abcdef0"},
        {"%p", ARG_PTR, -1, nullptr, "0xffffffffffffffff"},
        {"%p", ARG_PTR, (int64_t)0x100000000, nullptr, "0x100000000"},
        {"%020p", ARG_PTR, (int64_t)0x100000000, nullptr, "0x00000000000100000000"},
    };
    for (const printf_case& c : cases) {
        EXPECT_EQ(run(c), c.expected) << "_printf(\"" << c.format << "\", " << c.value << ")";
    }
}
#endif

// A pad far beyond any number buffer is written whole, fill first.
TEST(Printf, HugePads) {
    // The same number is spelled out inside each format string below, so the two have to change
    // together.
    const int pad = 100000;
    struct huge_case {
        const char* format;
        argument_kind kind;
        int64_t value;
        char fill;
        std::string digits;
        std::string prefix;
    };
    const huge_case cases[] = {
        {"%100000d", ARG_I32, -42, ' ', "-42", ""},
        {"%0100000u", ARG_U32, UINT32_MAX, '0', "4294967295", ""},
        {"%*100000l", ARG_I64, INT64_MIN, '*', "-9223372036854775808", ""},
        {"%0100000x", ARG_U32, 0xbeef, '0', "beef", ""},
        {"%0100000p", ARG_PTR, 4096, '0', "1000", "0x"},
    };
    for (const huge_case& c : cases) {
        std::string got = run({c.format, c.kind, c.value, nullptr, ""});
        // The prefix lies outside the pad: %0100000p writes 0x and then 99996 zeros and "1000",
        // 100002 characters in all. For -42 the pad leaves 99997 spaces.
        std::string expected = c.prefix + std::string(pad - c.digits.size(), c.fill) + c.digits;
        EXPECT_EQ(got.size(), expected.size()) << c.format;
        // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 100000
        // characters.
        EXPECT_TRUE(got == expected) << c.format << " wrote a different text";
    }
}

TEST(PrintRaw, Runs) {
    const uint8_t bytes[] = {0x00, 'A', 0xFF, '\n', 0x80};
    // Only the low byte of each unit should come out: 0x0141 gives 0x41 or 'A', 0xFF00 gives a
    // NUL, and 0x7F80 gives 0x80.
    const uint16_t units[] = {0x0141, 0x0042, 0xFF00, 0x00FF, 0x0A0A, 0x7F80};
    struct raw_case {
        const char* name;
        // Captured while the table is being built, so all the print calls have finished before the
        // loop compares the first row.
        std::string output;
        std::string expected;
    };
    // Expected texts with an embedded NUL need the s suffix, because a std::string made from a
    // plain literal ends at the first NUL. Zero and negative lengths must both write nothing.
    const raw_case cases[] = {
        {"print_string with NULs", stderr_of([] { print_string("a\0b", 3); }), "a\0b"s},
        {"print_string stops at length", stderr_of([] { print_string("abcdef", 2); }), "ab"},
        {"print_string of length 0", stderr_of([] { print_string("abc", 0); }), ""},
        {"print_string of length -1", stderr_of([] { print_string("abc", -1); }), ""},
        {"print_bytes", stderr_of([&] { print_bytes(bytes, 5); }), "\0A\xff\n\x80"s},
        {"print_bytes of length -5", stderr_of([&] { print_bytes(bytes, -5); }), ""},
        {"print_chars keeps the low 8 bits", stderr_of([&] { print_chars(units, 6); }),
         "AB\0\xff\n\x80"s},
        {"print_chars of length 0", stderr_of([&] { print_chars(units, 0); }), ""},
        {"print_cstring", stderr_of([] { print_cstring("abc\n"); }), "abc\n"},
        {"print_cstring stops at the NUL", stderr_of([] { print_cstring("ab\0cd"); }), "ab"},
        {"print_cstring of the empty string", stderr_of([] { print_cstring(""); }), ""},
        {"print_char of NUL", stderr_of([] { print_char('\0'); }), "\0"s},
        {"print_char of 0xFF", stderr_of([] { print_char('\xff'); }), "\xff"},
    };
    for (const raw_case& c : cases) {
        EXPECT_EQ(c.output, c.expected) << c.name << ": got \"" << escaped(c.output)
                                        << "\", expected \"" << escaped(c.expected) << "\"";
    }
}

// The hook writes to the stream stderr names at the call, not one it read
// before: a caller may point stderr elsewhere for a while (the fuzz targets
// capture the library's diagnostics so).
TEST(PrintChar, FollowsStderrWhereverItPoints) {
    char* text = nullptr;
    size_t length = 0;
    FILE* saved = stderr;
    // open_memstream gives a stream that collects its output in a growing heap buffer. Assigning
    // to stderr works where the C library defines it as a variable, as glibc does.
    stderr = open_memstream(&text, &length);
    ASSERT_NE(stderr, nullptr);
    print_char('a');
    _printf("%s%u", "b", 7u);
    // text and length are only valid after a flush or close, so the stream is closed before they
    // are read. Nothing may write to stderr until the saved stream is back.
    fclose(stderr);
    stderr = saved;
    EXPECT_EQ(std::string(text, length), "ab7");
    // The buffer made by open_memstream belongs to the caller and outlives fclose.
    free(text);
}

}  // namespace
