/*
 * Checks the token reader, which keeps at most one looked-ahead token in front of the lexer. peek
 * fills that slot if it is empty; consume, a successful match_type and expect_type leave it empty,
 * while a failed match_type leaves the token in place. The tests follow this through have_token
 * and through lexer_state.offset, which shows whether the lexer ran. The death tests at the end
 * check the exit code and the exact report when expect_type meets another type.
 */
#include <gtest/gtest.h>
#include <string.h>

#include "parser.h"
#include "stderr_capture.h"

namespace {

// Starts with an empty slot and the lexer at offset 0. Tokens point into the text itself, so it
// must outlive the reader and its tokens; the string literals used here do.
token_reader reader_over(const char* text) {
    return {false, {}, {(const uint8_t*)text, 0, (int)strlen(text)}};
}

// The lexer moves lexer_state.offset past every token but the end of input,
// so a change of offset shows a lexer call.
enum reader_operation : uint32_t { OP_PEEK, OP_CONSUME, OP_MATCH, OP_EXPECT };

const char* operation_name(reader_operation op) {
    switch (op) {
    case OP_PEEK: return "peek";
    case OP_CONSUME: return "consume";
    case OP_MATCH: return "match_type";
    case OP_EXPECT: return "expect_type";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

struct state_case {
    bool holding;  // the reader starts with "void" cached
    reader_operation op;
    // TOKEN_INVALID fills the place for peek and consume, which take no type.
    token_type argument;  // for match_type and expect_type
    bool lexer_called;
    bool have_token_after;
    // Compared only for OP_MATCH; the other rows hold false as a filler.
    bool matched;  // the result of match_type
};

TEST(TokenReader, StateTable) {
    // "int" is lexed and consumed first; "void" at offsets 4 to 8 is the next
    // token, either still in the lexer (empty) or already cached (holding).
    const state_case cases[] = {
        {false, OP_PEEK, TOKEN_INVALID, true, true, false},
        {false, OP_CONSUME, TOKEN_INVALID, true, false, false},
        {false, OP_MATCH, TOKEN_VOID, true, false, true},
        {false, OP_MATCH, TOKEN_INT, true, true, false},
        {false, OP_EXPECT, TOKEN_VOID, true, false, false},
        {true, OP_PEEK, TOKEN_INVALID, false, true, false},
        {true, OP_CONSUME, TOKEN_INVALID, false, false, false},
        {true, OP_MATCH, TOKEN_VOID, false, false, true},
        {true, OP_MATCH, TOKEN_INT, false, true, false},
        {true, OP_EXPECT, TOKEN_VOID, false, false, false},
    };
    const char* text = "int void x";
    for (const state_case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.holding ? "holding" : "empty") << ", "
                                        << operation_name(c.op) << "(" << c.argument << ")");
        token_reader reader = reader_over(text);
        // Takes "int", leaving the slot empty and the offset at 3. The peek below then caches
        // "void" and moves the offset to 8.
        consume(&reader);
        if (c.holding) peek(&reader);
        int offset_before = reader.lexer_state.offset;
        ASSERT_EQ(offset_before, c.holding ? 8 : 3);

        // The variable hides the type of the same name for the rest of the loop body.
        token token = {};
        bool matched = false;
        switch (c.op) {
        case OP_PEEK: token = peek(&reader); break;
        case OP_CONSUME: token = consume(&reader); break;
        case OP_MATCH: matched = match_type(&reader, c.argument); break;
        case OP_EXPECT: token = expect_type(&reader, c.argument); break;
        }

        EXPECT_EQ(reader.lexer_state.offset != offset_before, c.lexer_called)
            << "offset " << offset_before << " -> " << reader.lexer_state.offset;
        // Holds for every row: "void" was lexed either during setup or by the operation, and in
        // neither case may the lexer go on to "x".
        EXPECT_EQ(reader.lexer_state.offset, 8);
        EXPECT_EQ(reader.have_token, c.have_token_after);
        // match_type returns only a bool, so there is no token to compare in that case.
        if (c.op == OP_MATCH) {
            EXPECT_EQ(matched, c.matched);
        } else {
            EXPECT_EQ(token.type, TOKEN_VOID);
            EXPECT_EQ(token.start, (const uint8_t*)text + 4);
            EXPECT_EQ(token.end, (const uint8_t*)text + 8);
        }
        // Whatever the operation left is what the next peek sees.
        EXPECT_EQ(peek(&reader).type, c.have_token_after ? TOKEN_VOID : TOKEN_IDENTIFIER);
    }
}

TEST(TokenReader, RepeatedPeekLexesOnce) {
    const char* text = "return 42";
    token_reader reader = reader_over(text);
    token first = peek(&reader);
    token second = peek(&reader);
    // The end of "return"; a second lexer call would have moved the offset to 9.
    EXPECT_EQ(reader.lexer_state.offset, 6);
    EXPECT_EQ(first.type, TOKEN_RETURN);
    EXPECT_EQ(second.type, first.type);
    EXPECT_EQ(second.start, first.start);
    EXPECT_EQ(second.end, first.end);
    EXPECT_EQ(second.value, 0);
}

TEST(TokenReader, ConsumeTakesThePeekedToken) {
    const char* text = "( )";
    token_reader reader = reader_over(text);
    token peeked = peek(&reader);
    token consumed = consume(&reader);
    EXPECT_EQ(reader.lexer_state.offset, 1) << "consume lexed again";
    EXPECT_EQ(consumed.type, TOKEN_LPAREN);
    EXPECT_EQ(consumed.start, peeked.start);
    EXPECT_EQ(consumed.end, peeked.end);
    EXPECT_FALSE(reader.have_token);
    // The stale copy stays in place but no longer counts.
    EXPECT_EQ(reader.token.type, TOKEN_LPAREN);
    // The slot is empty, so this peek runs the lexer, which skips the blank and ends at offset 3.
    EXPECT_EQ(peek(&reader).type, TOKEN_RPAREN);
    EXPECT_EQ(reader.lexer_state.offset, 3);
}

TEST(TokenReader, MatchTypeTakesOnlyTheGivenType) {
    const char* text = "if else";
    token_reader reader = reader_over(text);
    // A failed match still has to lex "if" to see its type, and it keeps that token cached for the
    // calls below.
    EXPECT_FALSE(match_type(&reader, TOKEN_ELSE));
    EXPECT_TRUE(reader.have_token);
    EXPECT_EQ(peek(&reader).type, TOKEN_IF);
    EXPECT_TRUE(match_type(&reader, TOKEN_IF));
    // Still the end of "if": the match took the cached token and did not lex "else".
    EXPECT_EQ(reader.lexer_state.offset, 2);
    token after = peek(&reader);
    EXPECT_EQ(after.type, TOKEN_ELSE);
    EXPECT_EQ(after.start, (const uint8_t*)text + 3);
}

// Only the type counts: any identifier's text matches TOKEN_IDENTIFIER.
TEST(TokenReader, MatchTypeIgnoresText) {
    token_reader reader = reader_over("x yz");
    EXPECT_TRUE(match_type(&reader, TOKEN_IDENTIFIER));
    EXPECT_TRUE(match_type(&reader, TOKEN_IDENTIFIER));
    EXPECT_TRUE(match_type(&reader, TOKEN_EOF));
}

TEST(TokenReader, ExpectTypeReturnsTheTokenUnchanged) {
    const char* text = "  007 ";
    token_reader reader = reader_over(text);
    token token = expect_type(&reader, TOKEN_CONSTANT);
    EXPECT_EQ(token.type, TOKEN_CONSTANT);
    EXPECT_EQ(token.start, (const uint8_t*)text + 2);
    EXPECT_EQ(token.end, (const uint8_t*)text + 5);
    // The value stays 0 although the digits read as 7; the number is available here only as text
    // between start and end.
    EXPECT_EQ(token.value, 0);
    EXPECT_FALSE(reader.have_token);
}

// Invalid and end-of-input tokens pass through like any other; after the
// end has been taken, the next peek asks the lexer again and gets it again.
TEST(TokenReader, PassesInvalidAndEndOfInputThrough) {
    // "@" becomes a one-byte invalid token, and the lexer can continue after it.
    const char* text = "@  ";
    token_reader reader = reader_over(text);
    token invalid = consume(&reader);
    EXPECT_EQ(invalid.type, TOKEN_INVALID);
    EXPECT_EQ(invalid.start, (const uint8_t*)text);
    EXPECT_EQ(invalid.end, (const uint8_t*)text + 1);

    token end = peek(&reader);
    EXPECT_EQ(end.type, TOKEN_EOF);
    EXPECT_EQ(reader.lexer_state.offset, 3) << "the trailing blanks were skipped";
    EXPECT_EQ(end.start, (const uint8_t*)text + 3);
    // The end of input is an empty token placed at the end of the text.
    EXPECT_EQ(end.end, end.start);
    EXPECT_TRUE(match_type(&reader, TOKEN_EOF));
    EXPECT_FALSE(reader.have_token);

    token again = peek(&reader);
    EXPECT_TRUE(reader.have_token);
    EXPECT_EQ(again.type, TOKEN_EOF);
    EXPECT_EQ(again.start, (const uint8_t*)text + 3);
    EXPECT_EQ(expect_type(&reader, TOKEN_EOF).type, TOKEN_EOF);
}

struct expect_failure_case {
    const char* text;
    token_type wanted;
    // Only the first line of the expected output; the test appends the fatal report to it.
    const char* diagnostic;
};

// A wrong token: its type and the wanted one as numbers, then the report.
TEST(TokenReaderDeathTest, ExpectTypeFailure) {
    // The numbers are the values of the token_type enumerators, such as 2 for an identifier and 3
    // for a constant, so reordering that enum changes these rows.
    const expect_failure_case cases[] = {
        {"x", TOKEN_CONSTANT, "token.type=2 token_type=3\n"},
        {"{", TOKEN_LPAREN, "token.type=11 token_type=9\n"},
        {"", TOKEN_RPAREN, "token.type=1 token_type=10\n"},
        {"#", TOKEN_CONSTANT, "token.type=0 token_type=3\n"},
        {";", TOKEN_EOF, "token.type=13 token_type=1\n"},
    };
    for (const expect_failure_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source \"" << c.text << "\", wanted " << c.wanted);
        // The statement runs in a child process, so the exit with code 1 does not end the test
        // program. The expected report includes a position in parser.cpp and must follow when that
        // check moves.
        EXPECT_EXIT(
            {
                token_reader reader = reader_over(c.text);
                expect_type(&reader, c.wanted);
            },
            testing::ExitedWithCode(1),
            exact_regex(std::string(c.diagnostic) +
                        fatal_report("parser.cpp:40: expect_type", "token.type == token_type")));
    }
}

// The failure comes only after the token has been taken, cached or not.
TEST(TokenReaderDeathTest, ExpectTypeFailureOnCachedToken) {
    // "return" is consumed and "x" is cached, so the report must show type 2, the identifier, as
    // it does when the token comes straight from the lexer.
    EXPECT_EXIT(
        {
            token_reader reader = reader_over("return x");
            consume(&reader);
            peek(&reader);
            expect_type(&reader, TOKEN_CONSTANT);
        },
        testing::ExitedWithCode(1),
        exact_regex("token.type=2 token_type=3\n" +
                    fatal_report("parser.cpp:40: expect_type", "token.type == token_type")));
}

}  // namespace
