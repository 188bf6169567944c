#include "source_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "escaped_text.h"

namespace {

struct place_case {
    const char* text;
    int offset;
    int line;
    int column;
};

// A byte's place: 1 + the line feeds before it, 1 + the bytes since the last
// one (a tab or a CR counts one); the end is the place after the last byte.
const place_case
    place_cases[] =
        {
            {"", 0, 1, 1},           {"return 1", 0, 1, 1},
            {"return 1", 7, 1, 8},   {"return 1", 8, 1, 9},
            {"a\nb", 1, 1, 2},  // the line feed itself ends its line
            {"a\nb", 2, 2, 1},       {"a\nb", 3, 2, 2},
            {"a\n", 2, 2, 1},  // the end after a trailing line feed: the next line
            {"\n\n\n", 3, 4, 1},     {"\n\n\nx", 2, 3, 1},
            {"a\r\nb", 1, 1, 2},                         // CR LF: the CR is a byte of its line
            {"a\r\nb", 3, 2, 1},     {"a\rb", 2, 1, 3},  // a CR alone ends no line
            {"\tx", 1, 1, 2},        {"\t\t\tx", 3, 1, 4},
            {" \t \n\t x", 6, 2, 3},
};

TEST(SourcePlace, OfAnOffset) {
    for (const place_case& c : place_cases) {
        std::string text = c.text;
        SCOPED_TRACE(testing::Message() << "\"" << escaped(text) << "\" at " << c.offset);
        source_place place = source_place_of((const uint8_t*)text.data(), c.offset);
        EXPECT_EQ(place.line, c.line);
        EXPECT_EQ(place.column, c.column);
    }
}

// The place counted byte by byte, as the definition says.
source_place plain_count(const std::string& text, int offset) {
    source_place place = {1, 1};
    for (int i = 0; i < offset; i++) {
        if (text[i] == '\n') {
            place.line++;
            place.column = 1;
        } else {
            place.column++;
        }
    }
    return place;
}

std::vector<std::string> cursor_buffers() {
    std::string long_lines;
    for (int i = 0; i < 50; i++) long_lines += std::string(i * 7, 'x') + (i % 3 ? "\n" : "\r\n");
    return {"",
            "\n",
            "return 1",
            "return 1\nif (2) return 3\r\nelse\treturn 4\n",
            "\n\n\t\n \r\n\r\r\n",
            std::string("a\0b\n\0\n", 6),
            long_lines};
}

// The running cursor gives every offset, in order, the place of a count from
// the start; offsets met again or skipped agree as well.
TEST(SourcePlace, CursorAgreesWithThePlainCount) {
    for (const std::string& text : cursor_buffers()) {
        SCOPED_TRACE(testing::Message() << "\"" << escaped(text) << "\"");
        const uint8_t* buf = (const uint8_t*)text.data();
        place_cursor every = place_cursor_start(buf);
        for (int offset = 0; offset <= (int)text.size(); offset++) {
            source_place want = plain_count(text, offset);
            source_place got = place_cursor_advance(&every, offset);
            ASSERT_EQ(got.line, want.line) << "offset " << offset;
            ASSERT_EQ(got.column, want.column) << "offset " << offset;
            source_place again = place_cursor_advance(&every, offset);
            ASSERT_EQ(again.line, want.line) << "offset " << offset << " again";
            ASSERT_EQ(again.column, want.column) << "offset " << offset << " again";
            source_place single = source_place_of(buf, offset);
            ASSERT_EQ(single.line, want.line) << "offset " << offset;
            ASSERT_EQ(single.column, want.column) << "offset " << offset;
        }
        for (int step = 2; step < 9; step++) {
            place_cursor skipping = place_cursor_start(buf);
            for (int offset = step / 2; offset <= (int)text.size(); offset += step) {
                source_place want = plain_count(text, offset);
                source_place got = place_cursor_advance(&skipping, offset);
                ASSERT_EQ(got.line, want.line) << "offset " << offset << " by " << step;
                ASSERT_EQ(got.column, want.column) << "offset " << offset << " by " << step;
            }
        }
    }
}

// A place behind the cursor, on its line or lines before it, is the plain
// count's, and the cursor does not move. The long buffer is sampled: every
// pair of its offsets would take minutes.
TEST(SourcePlace, BehindTheCursorAgreesWithThePlainCount) {
    for (const std::string& text : cursor_buffers()) {
        SCOPED_TRACE(testing::Message() << "\"" << escaped(text) << "\"");
        const uint8_t* buf = (const uint8_t*)text.data();
        int step = text.size() > 1000 ? 41 : 1;
        for (int at = 0; at <= (int)text.size(); at += step) {
            place_cursor cursor = place_cursor_start(buf);
            place_cursor_advance(&cursor, at);
            for (int offset = at > 400 ? at - 400 : 0; offset <= at; offset++) {
                source_place want = plain_count(text, offset);
                source_place got = place_cursor_behind(&cursor, offset);
                ASSERT_EQ(got.line, want.line) << "offset " << offset << " behind " << at;
                ASSERT_EQ(got.column, want.column) << "offset " << offset << " behind " << at;
            }
            ASSERT_EQ(cursor.offset, at);
            source_place here = place_cursor_advance(&cursor, at);
            ASSERT_EQ(here.line, plain_count(text, at).line) << "at " << at;
        }
    }
}

struct line_case {
    const char* text;
    int offset;
    const char* line;  // the bytes of the line that holds offset
};

TEST(SourcePlace, LineAt) {
    const line_case cases[] = {
        {"", 0, ""},
        {"return 1", 3, "return 1"},
        {"return 1", 8, "return 1"},  // the end, on the last line
        {"a\nbc\nd", 3, "bc"},
        {"a\nbc\nd", 2, "bc"},
        {"a\nbc\nd", 4, "bc"},  // the line feed belongs to its line
        {"a\n", 2, ""},         // the end after a trailing line feed
        {"a\r\nb", 0, "a"},     // the CR before the line feed dropped
        {"a\r\nb", 1, "a"},
        {"a\r\r\nb", 0, "a\r"},  // only the one just before it
        {"a\rb\n", 0, "a\rb"},
        {"\r\n", 0, ""},
        {"x\r", 2, "x\r"},  // a CR with no line feed after it stays in the line
        {"\tif (1)\n", 3, "\tif (1)"},
    };
    for (const line_case& c : cases) {
        std::string text = c.text;
        SCOPED_TRACE(testing::Message() << "\"" << escaped(text) << "\" at " << c.offset);
        source_line line = source_line_at((const uint8_t*)text.data(), (int)text.size(), c.offset);
        EXPECT_EQ(escaped(text.substr(line.start, line.end - line.start)), escaped(c.line));
    }
}

}  // namespace
