// JSON strings of source bytes and of UTF-8 text: valid JSON, and no byte
// that a terminal would take for a control.
#include "json_writer.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "escaped_text.h"
#include "stream_write.h"

namespace {

stream_writer writer;

// What write does through a stream_writer, as text.
template <typename body_type>
std::string written(body_type write) {
    char* text = nullptr;
    size_t length = 0;
    writer.out = open_memstream(&text, &length);
    writer.used = 0;
    write(&writer);
    stream_flush(&writer);
    fclose(writer.out);
    std::string out(text, length);
    free(text);
    return out;
}

struct string_case {
    std::string bytes;
    const char* json;
};

// Source bytes: each byte is the code point of its value.
TEST(JsonWriteString, EscapesWhatJsonAndTerminalsNeed) {
    const string_case cases[] = {
        {"", "\"\""},
        {"return", "\"return\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\t\r", "\"\\n\\t\\r\""},
        {std::string("\0\x01\x1b\x1f", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
        {"\x7f", "\"\\u007f\""},
        {" ~", "\" ~\""},
        // C1 controls as escapes, as terminals act on them too.
        {"\x80\x9b\x9f", "\"\\u0080\\u009b\\u009f\""},
        // From 0xa0 up, the character's UTF-8.
        {"\xa0\xe9\xff", "\"\xc2\xa0\xc3\xa9\xc3\xbf\""},
        // The two bytes of a UTF-8 character are two code points.
        {"\xc3\xa9", "\"\xc3\x83\xc2\xa9\""},
    };
    for (const string_case& c : cases) {
        SCOPED_TRACE(escaped(c.bytes));
        const uint8_t* start = (const uint8_t*)c.bytes.data();
        EXPECT_EQ(written([&](stream_writer* out) {
                      json_write_string(out, start, start + c.bytes.size());
                  }),
                  c.json);
        if (c.bytes.find('\0') == std::string::npos) {
            EXPECT_EQ(
                written([&](stream_writer* out) { json_write_cstring(out, c.bytes.c_str()); }),
                c.json);
        }
    }
}

// Text that is UTF-8 already keeps its characters from U+00A0 up; a C1
// control, even well-formed, and a stray byte are escaped as source bytes.
TEST(JsonWriteUtf8, KeepsTextAndEscapesControls) {
    const string_case cases[] = {
        {"found 'x'", "\"found 'x'\""},
        {"found '\xc3\xa9' (U+00E9)", "\"found '\xc3\xa9' (U+00E9)\""},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"\xc2\xa0", "\"\xc2\xa0\""},
        {"\xc2\x85", "\"\xc3\x82\\u0085\""},
        {"\x1b[2J", "\"\\u001b[2J\""},
        {"\xff", "\"\xc3\xbf\""},
        {"\xc3", "\"\xc3\x83\""},
        {"tab\there", "\"tab\\there\""},
    };
    for (const string_case& c : cases) {
        SCOPED_TRACE(escaped(c.bytes));
        EXPECT_EQ(written([&](stream_writer* out) { json_write_utf8(out, c.bytes.c_str()); }),
                  c.json);
    }
}

}  // namespace
