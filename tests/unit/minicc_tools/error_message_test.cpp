// How messages name the token found, and which names get a note.
#include "error_message.h"

#include <gtest/gtest.h>

#include <string>

#include "escaped_text.h"
#include "statement_reader.h"

namespace {

// The first read of the text that is an error.
statement_read first_error(const std::string& text) {
    statement_reader reader = statement_reader_start((const uint8_t*)text.data(), (int)text.size());
    statement_read read = {};
    while (read_statement(&reader, &read) && read.result == READ_GOOD) {
    }
    return read;
}

struct describe_case {
    std::string text;  // the token is the first of the text
    const char* description;
};

TEST(DescribeToken, NamesTheWholeCharacterOfInvalidBytes) {
    const describe_case cases[] = {
        {"x1", "identifier 'x1'"},
        {"0042", "constant '0042'"},
        {"(", "'('"},
        {"", "the end of the file"},
        {"@", "invalid token '@'"},
        {"\x1b", "invalid token '\\x1b'"},
        {"\x7f", "invalid token '\\x7f'"},
        // A character of two or more bytes, itself from U+00A0 up.
        {"\xc3\xa9", "invalid token '\xc3\xa9' (U+00E9)"},
        {"\xe2\x82\xac", "invalid token '\xe2\x82\xac' (U+20AC)"},
        {"\xf0\x9f\x98\x80", "invalid token '\xf0\x9f\x98\x80' (U+1F600)"},
        // A C1 control is a terminal control too: escaped, but named whole.
        {"\xc2\x85", "invalid token '\\xc2\\x85' (U+0085)"},
        {"\xc2\x9b", "invalid token '\\xc2\\x9b' (U+009B)"},
        // Bytes that are no character stay one byte.
        {"\xc3(", "invalid token '\\xc3'"},
        {"\xc0\xaf", "invalid token '\\xc0'"},
        {"\xff", "invalid token '\\xff'"},
    };
    for (const describe_case& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        lexer_state lexer = {(const uint8_t*)c.text.data(), 0, (int)c.text.size()};
        token first = lexer_next_token(&lexer);
        char out[200];
        describe_token(first, (const uint8_t*)c.text.data(), (int)c.text.size(), out, sizeof out);
        EXPECT_STREQ(out, c.description);
    }
    // A character cut by the end of the buffer is bytes.
    std::string cut = "\xe2\x82";
    lexer_state lexer = {(const uint8_t*)cut.data(), 0, 2};
    char out[200];
    describe_token(lexer_next_token(&lexer), (const uint8_t*)cut.data(), 2, out, sizeof out);
    EXPECT_STREQ(out, "invalid token '\\xe2'");
}

struct note_case {
    const char* text;
    const char* note;  // or null
};

// The names close to a keyword: case does not count, other characters do,
// and a long name is never close.
TEST(ErrorNote, NamesCloseToAKeyword) {
    const note_case cases[] = {
        {"RETURN 1", "did you mean 'return'?"},
        {"ReTuRn 1", "did you mean 'return'?"},
        {"IF (1) return 2", "did you mean 'if'?"},
        {"re_turn 1", "did you mean 'return'?"},
        {"r3turn 1", "did you mean 'return'?"},
        {"return_ 1", "did you mean 'return'?"},
        {"_if (1) return 2", "did you mean 'if'?"},
        {"returnreturnreturn 1", nullptr},
        {"abcdefghijklmnopq 1", nullptr},
        {"Z 1", nullptr},
        {"if (1) return 2 ELSE return 3", "did you mean 'else'?"},
        {"if (1) return 2 [ return 3", nullptr},
    };
    for (const note_case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;  // the read points into it
        statement_read read = first_error(text);
        ASSERT_NE(read.result, READ_GOOD);
        const char* note = error_note(&read, (const uint8_t*)text.data(), (int)text.size());
        if (c.note) {
            EXPECT_STREQ(note, c.note);
        } else {
            EXPECT_EQ(note, nullptr) << note;
        }
    }
}

// A read with no error says so, should a caller ask.
TEST(ErrorMessage, GoodReadHasNoError) {
    std::string text = "return 1";
    statement_reader reader = statement_reader_start((const uint8_t*)text.data(), (int)text.size());
    statement_read read;
    ASSERT_TRUE(read_statement(&reader, &read));
    ASSERT_EQ(read.result, READ_GOOD);
    char message[error_message_capacity];
    error_message(&read, (const uint8_t*)text.data(), (int)text.size(), message);
    EXPECT_STREQ(message, "no error");
    EXPECT_EQ(error_note(&read, (const uint8_t*)text.data(), (int)text.size()), nullptr);
}

}  // namespace
