#include "text_position.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct text {
    std::string bytes;
    line_index lines;
    text_view view;
};

// The view points into the record: it is filled where the record stays.
void text_set(text* t, const std::string& bytes, position_encoding encoding) {
    t->bytes = bytes;
    line_index_build(&t->lines, (const uint8_t*)t->bytes.data(), t->bytes.size());
    t->view = {(const uint8_t*)t->bytes.data(), t->bytes.size(), &t->lines, encoding};
}

struct offset_case {
    const char* bytes;
    position_encoding encoding;
    size_t offset;
    character_side side;
    uint32_t line;
    uint32_t character;
};

// 😀 is F0 9F 98 80 (two UTF-16 units), é is C3 A9 (one).
const offset_case offset_cases[] = {
    {"", ENCODING_UTF16, 0, SIDE_START, 0, 0},
    {"", ENCODING_UTF16, 5, SIDE_START, 0, 0},  // past the end: clamped
    {"ab\ncd", ENCODING_UTF16, 3, SIDE_START, 1, 0},
    {"ab\ncd", ENCODING_UTF16, 5, SIDE_START, 1, 2},
    {"ab\ncd", ENCODING_UTF16, 99, SIDE_END, 1, 2},
    {"ab\n", ENCODING_UTF16, 3, SIDE_START, 1, 0},  // after a final LF: a line of its own
    {"a\r\nb", ENCODING_UTF16, 1, SIDE_START, 0, 1},
    {"a\r\nb", ENCODING_UTF16, 2, SIDE_START, 0, 1},  // between CR and LF: the line's end
    {"a\r\nb", ENCODING_UTF16, 3, SIDE_START, 1, 0},
    {"a\rb", ENCODING_UTF16, 2, SIDE_START, 1, 0},  // a lone CR ends a line
    {"\xf0\x9f\x98\x80x", ENCODING_UTF16, 4, SIDE_START, 0, 2},
    {"\xf0\x9f\x98\x80x", ENCODING_UTF16, 5, SIDE_START, 0, 3},
    {"\xf0\x9f\x98\x80x", ENCODING_UTF16, 2, SIDE_START, 0, 0},  // inside: to its start
    {"\xf0\x9f\x98\x80x", ENCODING_UTF16, 2, SIDE_END, 0, 2},    // or past its end
    {"\xf0\x9f\x98\x80x", ENCODING_UTF8, 4, SIDE_START, 0, 4},
    {"\xf0\x9f\x98\x80x", ENCODING_UTF8, 1, SIDE_START, 0, 0},
    {"\xf0\x9f\x98\x80x", ENCODING_UTF8, 3, SIDE_END, 0, 4},
    {"\xc3\xa9x", ENCODING_UTF16, 2, SIDE_START, 0, 1},
    {"\xc3\xa9x", ENCODING_UTF8, 2, SIDE_START, 0, 2},
    // Bytes that are not UTF-8 are one unit each, in either encoding.
    {"\xff\xfex", ENCODING_UTF16, 2, SIDE_START, 0, 2},
    {"\xf0\x9f\x98x", ENCODING_UTF16, 3, SIDE_START, 0, 3},  // a truncated sequence
    {"\xf0\x9f\x98x", ENCODING_UTF8, 3, SIDE_START, 0, 3},
    {"\xed\xa0\x80x", ENCODING_UTF16, 3, SIDE_START, 0, 3},  // an encoded surrogate
    {"\xe2\x82\xac\n\xf0\x9f\x98\x80\xf0\x9f\x98\x80", ENCODING_UTF16, 12, SIDE_START, 1, 4},
};

TEST(TextPosition, OfOffsets) {
    for (const offset_case& c : offset_cases) {
        text t;
        text_set(&t, c.bytes, c.encoding);
        text_position p = position_of_offset(&t.view, c.offset, c.side);
        EXPECT_EQ(p.line, c.line) << c.bytes << " at " << c.offset;
        EXPECT_EQ(p.character, c.character) << c.bytes << " at " << c.offset;
    }
}

struct position_case {
    const char* bytes;
    position_encoding encoding;
    uint32_t line;
    uint32_t character;
    size_t start;  // the offset with SIDE_START
    size_t end;    // with SIDE_END
};

const position_case position_cases[] = {
    {"", ENCODING_UTF16, 0, 0, 0, 0},
    {"ab\ncd", ENCODING_UTF16, 1, 1, 4, 4},
    {"ab\ncd", ENCODING_UTF16, 0, 99, 2, 2},   // past the line's end: at its end
    {"ab\ncd", ENCODING_UTF16, 7, 3, 5, 5},    // past the last line: at the text's end
    {"ab\r\ncd", ENCODING_UTF16, 0, 3, 2, 2},  // the end is before the CR LF
    {"ab\rcd", ENCODING_UTF16, 1, 0, 3, 3},
    {"\xf0\x9f\x98\x80x", ENCODING_UTF16, 0, 1, 0, 4},  // between the surrogates
    {"\xf0\x9f\x98\x80x", ENCODING_UTF16, 0, 2, 4, 4},
    {"\xf0\x9f\x98\x80x", ENCODING_UTF16, 0, 3, 5, 5},
    {"\xf0\x9f\x98\x80x", ENCODING_UTF8, 0, 2, 0, 4},  // inside the bytes
    {"\xf0\x9f\x98\x80x", ENCODING_UTF8, 0, 4, 4, 4},
    {"\xc3\xa9\xc3\xa9", ENCODING_UTF16, 0, 1, 2, 2},
    {"\xc3\xa9\xc3\xa9", ENCODING_UTF8, 0, 3, 2, 4},
    {"\xff\xfe", ENCODING_UTF16, 0, 1, 1, 1},
};

TEST(TextPosition, OffsetsOfPositions) {
    for (const position_case& c : position_cases) {
        text t;
        text_set(&t, c.bytes, c.encoding);
        text_position p = {c.line, c.character};
        EXPECT_EQ(offset_of_position(&t.view, p, SIDE_START), c.start)
            << c.bytes << " at " << c.line << ":" << c.character;
        EXPECT_EQ(offset_of_position(&t.view, p, SIDE_END), c.end)
            << c.bytes << " at " << c.line << ":" << c.character;
    }
}

// The cursor, going on from its last place, must agree with a conversion
// from the start, for every offset of a text of mixed lines and characters;
// and each character boundary's position leads back to it.
TEST(TextPosition, CursorAgreesAndRoundTrips) {
    const std::string bytes =
        "if (1)\r\n\xf0\x9f\x98\x80 return \xc3\xa9\xff\rx\n\n\xe2\x82\xac\xf0\x9f\x98";
    for (position_encoding encoding : {ENCODING_UTF16, ENCODING_UTF8}) {
        text t;
        text_set(&t, bytes, encoding);
        for (character_side side : {SIDE_START, SIDE_END}) {
            position_cursor cursor = position_cursor_start(&t.view);
            for (size_t offset = 0; offset <= bytes.size(); offset++) {
                text_position walked = position_at(&cursor, offset, side);
                text_position single = position_of_offset(&t.view, offset, side);
                EXPECT_EQ(walked.line, single.line) << offset;
                EXPECT_EQ(walked.character, single.character) << offset;
            }
        }
        const size_t boundaries[] = {0,  3,  6,  8,  12, 13, 20, 22, 23,
                                     24, 25, 26, 27, 30, 31, 32, 33};
        for (size_t offset : boundaries) {
            text_position p = position_of_offset(&t.view, offset, SIDE_START);
            size_t back = offset_of_position(&t.view, p, SIDE_START);
            // The offsets inside a CR LF stand at the line's end.
            EXPECT_EQ(back, offset == 7 ? 6 : offset) << offset;
        }
    }
}

// A cursor taken to offsets in any order (forward and back, near and far,
// across many lines) agrees with a conversion from the start; the line
// looked for from any line is the one that holds the offset.
TEST(TextPosition, CursorAndLineSearchInAnyOrder) {
    const char* const pieces[] = {"return 1", "\r\n", "\n",     "\r",   "\xf0\x9f\x98\x80",
                                  "\xc3\xa9", "\xff", "if (2)", "\n\n", " "};
    std::mt19937 random(12);
    std::string bytes;
    while (bytes.size() < 4000) bytes += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    for (position_encoding encoding : {ENCODING_UTF16, ENCODING_UTF8}) {
        text t;
        text_set(&t, bytes, encoding);
        position_cursor cursor = position_cursor_start(&t.view);
        uint32_t line = 0;
        size_t offset = 0;
        for (int step = 0; step < 20000; step++) {
            // Mostly a short way forward, sometimes back, sometimes anywhere.
            uint32_t kind = random() % 8;
            if (kind < 5) {
                offset += random() % 12;
            } else if (kind < 7) {
                offset -= std::min(offset, (size_t)(random() % 200));
            } else {
                offset = random() % (bytes.size() + 10);
            }
            character_side side = random() % 2 ? SIDE_START : SIDE_END;
            text_position walked = position_at(&cursor, offset, side);
            text_position single = position_of_offset(&t.view, offset, side);
            ASSERT_EQ(walked.line, single.line) << offset;
            ASSERT_EQ(walked.character, single.character) << offset;
            line = line_of_offset_from(&t.view, line, offset);
            ASSERT_EQ(line, line_of_offset(&t.view, offset)) << offset;
        }
    }
}

TEST(TextPosition, LinesEndAtLfCrLfAndCr) {
    line_index lines;
    const std::string bytes = "a\nb\r\nc\rd\r";
    line_index_build(&lines, (const uint8_t*)bytes.data(), bytes.size());
    EXPECT_EQ(lines.starts, (std::vector<uint32_t>{0, 2, 5, 7, 9}));
}

}  // namespace
