#include "statement_reader.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "error_message.h"
#include "escaped_text.h"
#include "malloc.h"
#include "parser.h"
#include "stderr_capture.h"

namespace {

struct check_case {
    const char* text;
    int start;  // the offset of the statement checked; those before it parse
    read_result kind;
    read_context context;
    token_type expected;  // for READ_EXPECTED_TOKEN
    int found;            // the offset of the token found, for an error
    token_type found_type;
};

const check_case check_cases[] = {
    // Whole statements.
    {"return 1", 0, READ_GOOD, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_INVALID},
    {"if (1) return 2", 0, READ_GOOD, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_INVALID},
    {"if (1) if (2) return 3 else return 4 else return 5", 0, READ_GOOD, CONTEXT_START,
     TOKEN_INVALID, 0, TOKEN_INVALID},
    // Only the one statement is read: what follows it is another's business.
    {"return 1 ;", 0, READ_GOOD, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_INVALID},
    // Where a statement must start: the token there, only looked at.
    {"", 0, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_EOF},
    {" \t\r\n ", 0, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 5, TOKEN_EOF},
    {"; return 1", 0, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_SEMICOLON},
    {"return 1 else", 9, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 9, TOKEN_ELSE},
    {"return 1\n  @", 8, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 11, TOKEN_INVALID},
    {"if (1) { return 2 }", 0, READ_EXPECTED_STATEMENT, CONTEXT_THEN, TOKEN_INVALID, 7,
     TOKEN_LBRACE},
    {"if (1)", 0, READ_EXPECTED_STATEMENT, CONTEXT_THEN, TOKEN_INVALID, 6, TOKEN_EOF},
    {"if (1) return 2 else", 0, READ_EXPECTED_STATEMENT, CONTEXT_ELSE, TOKEN_INVALID, 20,
     TOKEN_EOF},
    {"if (1) return 2 else else", 0, READ_EXPECTED_STATEMENT, CONTEXT_ELSE, TOKEN_INVALID, 21,
     TOKEN_ELSE},
    {"if (1) if (2) return 3 else }", 0, READ_EXPECTED_STATEMENT, CONTEXT_ELSE, TOKEN_INVALID, 28,
     TOKEN_RBRACE},
    // Where a token must come: the token taken in its place.
    {"return x", 0, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 7, TOKEN_IDENTIFIER},
    {"return", 0, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 6, TOKEN_EOF},
    {"return 12ab", 0, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 7, TOKEN_INVALID},
    {"return 1 return return", 9, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 16,
     TOKEN_RETURN},
    {"if 1 return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_IF, TOKEN_LPAREN, 3, TOKEN_CONSTANT},
    {"if", 0, READ_EXPECTED_TOKEN, CONTEXT_IF, TOKEN_LPAREN, 2, TOKEN_EOF},
    {"if (x) return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_LPAREN, TOKEN_CONSTANT, 4,
     TOKEN_IDENTIFIER},
    {"if () return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_LPAREN, TOKEN_CONSTANT, 4, TOKEN_RPAREN},
    {"if (\x80) return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_LPAREN, TOKEN_CONSTANT, 4,
     TOKEN_INVALID},
    {"if (1 return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_CONDITION, TOKEN_RPAREN, 6, TOKEN_RETURN},
    {"if (1", 0, READ_EXPECTED_TOKEN, CONTEXT_CONDITION, TOKEN_RPAREN, 5, TOKEN_EOF},
    // In a nested branch, the innermost error.
    {"if (1) if (2) return x", 0, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 21,
     TOKEN_IDENTIFIER},
    {"if (1) return 2 else if (3 4", 0, READ_EXPECTED_TOKEN, CONTEXT_CONDITION, TOKEN_RPAREN, 27,
     TOKEN_CONSTANT},
};

// The first error the library meets in the statement at start.
statement_read check_statement(const uint8_t* buf, int size, int start) {
    token_reader at;
    return library_first_error(buf, size, start, &at);
}

token_reader reader_over(const std::string& text) {
    return {false, {}, {(const uint8_t*)text.data(), 0, (int)text.size()}};
}

// What the parser writes when it stops at the checker's error: its
// diagnostic line and the report of its check.
std::string parser_report(const statement_read& error) {
    char line[64];
    switch (error.result) {
    case READ_EXPECTED_STATEMENT:
        snprintf(line, sizeof line, "token_type=%d\n", error.found.type);
        return line + fatal_report("parser.cpp:86: parse_statement", "\"expected statement\"");
    case READ_EXPECTED_TOKEN:
        snprintf(line, sizeof line, "token.type=%d token_type=%d\n", error.found.type,
                 error.expected);
        return line + fatal_report("parser.cpp:40: expect_type", "token.type == token_type");
    case READ_NESTING:
        return fatal_report("parser.cpp:78: parse_statement", "if_depth < max_if_nesting");
    default: return "<no error>";
    }
}

// The reader of the parse that is about to die, and its buffer: at exit, the
// offset of the reader's token (the one the parser stopped at) follows the
// report.
const token_reader* dying_reader;
const uint8_t* dying_buf;

void write_stop_offset() {
    fprintf(stderr, "stopped at %d\n", (int)(dying_reader->token.start - dying_buf));
}

// Parses the statements before start, then the one there, which must fail.
void parse_to_the_error(const std::string& text, int start) {
    static token_reader reader;
    reader = reader_over(text);
    dying_reader = &reader;
    dying_buf = (const uint8_t*)text.data();
    while (peek(&reader).start - dying_buf < start) {
        parse_statement(&reader);
        malloc_class_arena_reset();
    }
    atexit(write_stop_offset);
    parse_statement(&reader);
}

class LibraryFirstError : public testing::Test {
   protected:
    void SetUp() override { malloc_class_arena_reset(); }
};

using LibraryFirstErrorDeathTest = LibraryFirstError;

TEST_F(LibraryFirstError, FindsTheErrorOfEachStatement) {
    for (const check_case& c : check_cases) {
        std::string text = c.text;
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(text) << "\" from " << c.start);
        const uint8_t* buf = (const uint8_t*)text.data();
        statement_read error = check_statement(buf, (int)text.size(), c.start);
        EXPECT_EQ(error.result, c.kind);
        if (c.kind == READ_GOOD) continue;
        EXPECT_EQ(error.context, c.context);
        if (c.kind == READ_EXPECTED_TOKEN) {
            EXPECT_EQ(error.expected, c.expected);
        }
        EXPECT_EQ(error.found.start - buf, c.found);
        EXPECT_EQ(error.found.type, c.found_type);
    }
}

// The checker must find exactly the parser's error: for each erroneous
// statement the parser dies with the diagnostic of that error, at its token.
TEST_F(LibraryFirstErrorDeathTest, TheParserStopsAtTheSameToken) {
    for (const check_case& c : check_cases) {
        if (c.kind == READ_GOOD) continue;
        std::string text = c.text;
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(text) << "\" from " << c.start);
        statement_read error =
            check_statement((const uint8_t*)text.data(), (int)text.size(), c.start);
        std::string expected =
            parser_report(error) + "stopped at " + std::to_string(c.found) + "\n";
        EXPECT_EXIT(parse_to_the_error(text, c.start), testing::ExitedWithCode(1),
                    exact_regex(expected));
    }
}

std::string nested_ifs(int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += "if (1) ";
    return text + "return 7";
}

// The nesting limit: the if that opens one level too many, in the then-branch
// and after else, as the parser counts the levels.
TEST_F(LibraryFirstErrorDeathTest, NestingLimit) {
    std::string chain;
    for (int i = 1; i <= max_if_nesting; i++) chain += "if (0) return 0 else ";
    chain += "if (1) return 1";
    const std::string cases[] = {nested_ifs(max_if_nesting + 1), chain};
    const int limit_offsets[] = {7 * max_if_nesting, 21 * max_if_nesting};
    for (int i = 0; i < 2; i++) {
        const std::string& text = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        statement_read error = check_statement((const uint8_t*)text.data(), (int)text.size(), 0);
        EXPECT_EQ(error.result, READ_NESTING);
        EXPECT_EQ(error.found.type, TOKEN_IF);
        EXPECT_EQ(error.found.start - (const uint8_t*)text.data(), limit_offsets[i]);
        std::string expected =
            parser_report(error) + "stopped at " + std::to_string(limit_offsets[i]) + "\n";
        EXPECT_EXIT(parse_to_the_error(text, 0), testing::ExitedWithCode(1), exact_regex(expected));
    }
    // One level less is whole.
    std::string deepest = nested_ifs(max_if_nesting);
    EXPECT_EQ(check_statement((const uint8_t*)deepest.data(), (int)deepest.size(), 0).result,
              READ_GOOD);
}

struct message_case {
    const char* text;
    const char* message;
};

TEST_F(LibraryFirstError, MessagesSayWhatWasExpectedAndWhatCame) {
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
    std::string nested = nested_ifs(max_if_nesting + 1);
    char message[error_message_capacity];
    statement_read nesting = check_statement((const uint8_t*)nested.data(), (int)nested.size(), 0);
    error_message(&nesting, (const uint8_t*)nested.data(), (int)nested.size(), message);
    EXPECT_STREQ(message, "more than 1000 'if' statements open inside one another");
}

// A long token's text is cut in the message, which always fits its buffer.
TEST_F(LibraryFirstError, LongTokensAreCutInTheMessage) {
    std::string name(10000, 'n');
    std::string text = "return " + name;
    statement_read error = check_statement((const uint8_t*)text.data(), (int)text.size(), 0);
    char message[error_message_capacity];
    error_message(&error, (const uint8_t*)text.data(), (int)text.size(), message);
    std::string got = message;
    const std::string head = "expected a constant after 'return', found identifier '";
    ASSERT_EQ(got.compare(0, head.size(), head), 0) << got;
    EXPECT_EQ(got.substr(got.size() - 4), "...'");
    EXPECT_LT(got.size(), (size_t)error_message_capacity);
    std::string shown = got.substr(head.size(), got.size() - head.size() - 4);
    EXPECT_EQ(shown, std::string(shown.size(), 'n'));
    EXPECT_GT(shown.size(), 100u);
}

}  // namespace
