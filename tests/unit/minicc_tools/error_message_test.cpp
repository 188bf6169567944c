// How messages name the token found, and which names get a note.
#include "error_message.h"

#include <gtest/gtest.h>

#include <string>

#include "escaped_text.h"
#include "parser.h"
#include "statement_reader.h"

namespace {

// The first read of the text that is an error.
statement_read first_error(const std::string& text) {
    // The reader gets a pointer into text rather than a string, so text has to stay alive while
    // statements are being read.
    statement_reader reader = statement_reader_start((const uint8_t*)text.data(), (int)text.size());
    statement_read read = {};
    // Statements that read well are passed over. In "if (1) return 2 ELSE return 3" the first read
    // is good and the next one stops at ELSE. The loop also ends when read_statement returns
    // false, so the caller must check result before treating the returned read as an error.
    while (read_statement(&reader, &read) && read.result == READ_GOOD) {
    }
    return read;
}

struct describe_case {
    std::string text;  // the token is the first of the text
    const char* description;
};

TEST(DescribeToken, NamesTheWholeCharacterOfInvalidBytes) {
    // A code point is put together from the UTF-8 bits: c3 a9 gives (3 << 6) + 0x29 = 0xE9, hence
    // U+00E9. In the last rows c3 is followed by '(', which is no continuation byte, while c0 and
    // ff can't begin a character at all, so just the first byte is named.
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
        // Escaping keeps control bytes such as 0x1b from reaching the terminal when a failure
        // prints the trace.
        SCOPED_TRACE(escaped(c.text));
        lexer_state lexer = {(const uint8_t*)c.text.data(), 0, (int)c.text.size()};
        token first = lexer_next_token(&lexer);
        char out[200];
        // The whole buffer and its size go in along with the token, and the size bounds how far a
        // character may be followed.
        describe_token(first, (const uint8_t*)c.text.data(), (int)c.text.size(), out, sizeof out);
        EXPECT_STREQ(out, c.description);
    }
    // A character cut by the end of the buffer is bytes.
    std::string cut = "\xe2\x82";
    // The lead byte e2 announces three bytes but the size is 2, so the description must fall back
    // to the single byte e2 and not look for a third.
    lexer_state lexer = {(const uint8_t*)cut.data(), 0, 2};
    char out[200];
    describe_token(lexer_next_token(&lexer), (const uint8_t*)cut.data(), 2, out, sizeof out);
    EXPECT_STREQ(out, "invalid token '\\xe2'");
}

struct note_case {
    const char* text;
    // Null means that no note is expected; the text must still give an error.
    const char* note;  // or null
};

// The names close to a keyword: case does not count, other characters do,
// and a long name is never close.
TEST(ErrorNote, NamesCloseToAKeyword) {
    // Leaving case aside, the accepted names are at most one character away from the keyword:
    // re_turn, return_ and _if have one extra, r3turn has one replaced. The last row fails at '[',
    // which is no name and so gets no note.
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
        // A good read has a null note too, so without this check a row that expects null could
        // pass on a text with no error in it.
        ASSERT_NE(read.result, READ_GOOD);
        const char* note = error_note(&read, (const uint8_t*)text.data(), (int)text.size());
        if (c.note) {
            EXPECT_STREQ(note, c.note);
        } else {
            // The note is streamed only on failure, when it is known not to be null.
            EXPECT_EQ(note, nullptr) << note;
        }
    }
}

// A read with no error says so, should a caller ask.
TEST(ErrorMessage, GoodReadHasNoError) {
    std::string text = "return 1";
    statement_reader reader = statement_reader_start((const uint8_t*)text.data(), (int)text.size());
    statement_read read;
    // Nothing has set read before this call, so its result may be looked at only once the call is
    // known to have returned true.
    ASSERT_TRUE(read_statement(&reader, &read));
    ASSERT_EQ(read.result, READ_GOOD);
    // error_message is not told the size of its buffer, so callers must provide
    // error_message_capacity bytes.
    char message[error_message_capacity];
    error_message(&read, (const uint8_t*)text.data(), (int)text.size(), message);
    EXPECT_STREQ(message, "no error");
    EXPECT_EQ(error_note(&read, (const uint8_t*)text.data(), (int)text.size()), nullptr);
}

// The first error the library meets in the statement at start.
statement_read check_statement(const uint8_t* buf, int size, int start) {
    token_reader at;
    return library_first_error(buf, size, start, &at);
}

// All the ifs share one return: a count of 2 gives "if (1) if (1) return 7", and 0 gives just
// "return 7".
std::string nested_ifs(int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += "if (1) ";
    return text + "return 7";
}

struct message_case {
    const char* text;
    const char* message;
};

TEST(ErrorMessage, MessagesSayWhatWasExpectedAndWhatCame) {
    // The expected part follows the innermost construct being read. In "if (1) return 2 else if"
    // the complaint is about the '(' of the second if, not about the else before it.
    const message_case cases[] = {
        {";", "expected a statement ('if' or 'return'), found ';'"},
        {"", "expected a statement ('if' or 'return'), found the end of the file"},
        {"x", "expected a statement ('if' or 'return'), found identifier 'x'"},
        {"007", "expected a statement ('if' or 'return'), found constant '007'"},
        {"int", "expected a statement ('if' or 'return'), found 'int'"},
        {"void", "expected a statement ('if' or 'return'), found 'void'"},
        {"{", "expected a statement ('if' or 'return'), found '{'"},
        {"}", "expected a statement ('if' or 'return'), found '}'"},
        {")", "expected a statement ('if' or 'return'), found ')'"},
        {"else", "expected a statement ('if' or 'return'), found 'else'"},
        {"\\", "expected a statement ('if' or 'return'), found invalid token '\\\\'"},
        {"'", "expected a statement ('if' or 'return'), found invalid token '\\''"},
        {"\xff", "expected a statement ('if' or 'return'), found invalid token '\\xff'"},
        {"if (1) (", "expected a statement ('if' or 'return') after the condition, found '('"},
        {"if (1) return 2 else if", "expected '(' after 'if', found the end of the file"},
        {"if (1) return 2 else 3",
         "expected a statement ('if' or 'return') after 'else', found constant '3'"},
        {"if return", "expected '(' after 'if', found 'return'"},
        {"if (if", "expected a constant as the condition, found 'if'"},
        {"if (1 else", "expected ')' after the condition, found 'else'"},
        {"if (1;", "expected ')' after the condition, found ';'"},
        // Digits run into letters are named as the whole run.
        {"return 1x", "expected a constant after 'return', found '1x'"},
        {"return 0x10;", "expected a constant after 'return', found '0x10'"},
        {"return 42abc_9 1", "expected a constant after 'return', found '42abc_9'"},
        {"return return", "expected a constant after 'return', found 'return'"},
    };
    for (const message_case& c : cases) {
        std::string text = c.text;
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(text) << "\"");
        statement_read error = check_statement((const uint8_t*)text.data(), (int)text.size(), 0);
        ASSERT_NE(error.result, READ_GOOD);
        char message[error_message_capacity];
        error_message(&error, (const uint8_t*)text.data(), (int)text.size(), message);
        EXPECT_STREQ(message, c.message);
    }
    // One if more than the limit is the smallest nesting that must fail. The expected text spells
    // out 1000, so it has to be kept in step with max_if_nesting.
    std::string nested = nested_ifs(max_if_nesting + 1);
    char message[error_message_capacity];
    statement_read nesting = check_statement((const uint8_t*)nested.data(), (int)nested.size(), 0);
    error_message(&nesting, (const uint8_t*)nested.data(), (int)nested.size(), message);
    EXPECT_STREQ(message, "more than 1000 'if' statements open inside one another");
}

// A long token's text is cut in the message, which always fits its buffer.
TEST(ErrorMessage, LongTokensAreCutInTheMessage) {
    std::string name(10000, 'n');
    std::string text = "return " + name;
    statement_read error = check_statement((const uint8_t*)text.data(), (int)text.size(), 0);
    char message[error_message_capacity];
    error_message(&error, (const uint8_t*)text.data(), (int)text.size(), message);
    std::string got = message;
    const std::string head = "expected a constant after 'return', found identifier '";
    // The checks below cut the message at fixed distances from head, so they make sense only if it
    // really starts with head.
    ASSERT_EQ(got.compare(0, head.size(), head), 0) << got;
    // The last four characters are three dots and the closing quote, which must survive the cut.
    EXPECT_EQ(got.substr(got.size() - 4), "...'");
    // Strictly less, because the terminating zero needs a byte as well.
    EXPECT_LT(got.size(), (size_t)error_message_capacity);
    // What remains between head and the four closing characters is the part of the name that was
    // kept.
    std::string shown = got.substr(head.size(), got.size() - head.size() - 4);
    EXPECT_EQ(shown, std::string(shown.size(), 'n'));
    // An empty string would pass the comparison above, so this makes sure that a useful length of
    // the name is still shown.
    EXPECT_GT(shown.size(), 100u);
}

}  // namespace
