#include "lexer.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "ast_print.h"
#include "escaped_text.h"

namespace {

struct expected_token {
    token_type type;
    std::string text;
};

struct lex_case {
    const char* name;
    std::string source;
    // The tokens up to, not including, the first TOKEN_EOF.
    std::vector<expected_token> tokens;
};

std::string describe(token_type type, const std::string& text) {
    return std::string(token_type_str(type)) + " \"" + escaped(text) + "\"";
}

bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lexes buf[0, size) to its end and checks every token against the expected
// list: type, text, value 0, a position inside the buffer, only blanks
// between tokens, and the cursor just past each token. Then checks that
// TOKEN_EOF sits at buf + size and keeps coming back.
void check_lex(const uint8_t* buf, int size, const std::vector<expected_token>& tokens) {
    lexer_state state = {buf, 0, size};
    const uint8_t* previous_end = buf;
    for (size_t i = 0; i <= tokens.size(); i++) {
        token got = lexer_next_token(&state);
        std::string got_text((const char*)got.start, got.end - got.start);
        if (i == tokens.size()) {
            ASSERT_EQ(got.type, TOKEN_EOF)
                << "token " << i << ": got " << describe(got.type, "") << ", expected TOKEN_EOF";
            break;
        }
        const expected_token& want = tokens[i];
        ASSERT_EQ(describe(got.type, got_text), describe(want.type, want.text)) << "token " << i;
        EXPECT_EQ(got.value, 0) << "token " << i;
        ASSERT_GE(got.start, previous_end) << "token " << i << " starts before the last one ended";
        ASSERT_LE(got.end, buf + size) << "token " << i << " ends past the buffer";
        for (const uint8_t* p = previous_end; p < got.start; p++) {
            EXPECT_TRUE(is_blank(*p))
                << "token " << i << " skipped the non-blank byte at offset " << (p - buf);
        }
        EXPECT_EQ(state.offset, got.end - buf) << "token " << i;
        previous_end = got.end;
    }
    for (const uint8_t* p = previous_end; p < buf + size; p++) {
        EXPECT_TRUE(is_blank(*p)) << "TOKEN_EOF skipped the non-blank byte at offset " << (p - buf);
    }
    for (int call = 0; call < 3; call++) {
        token eof = lexer_next_token(&state);
        EXPECT_EQ(eof.type, TOKEN_EOF) << "call " << call << " after the end";
        EXPECT_EQ(eof.start, buf + size) << "call " << call << " after the end";
        EXPECT_EQ(eof.end, buf + size) << "call " << call << " after the end";
        EXPECT_EQ(eof.value, 0);
        EXPECT_EQ(state.offset, size);
    }
}

expected_token t_invalid(const char* text) { return {TOKEN_INVALID, text}; }
expected_token t_identifier(const char* text) { return {TOKEN_IDENTIFIER, text}; }
expected_token t_constant(const char* text) { return {TOKEN_CONSTANT, text}; }
const expected_token t_int = {TOKEN_INT, "int"};
const expected_token t_void = {TOKEN_VOID, "void"};
const expected_token t_return = {TOKEN_RETURN, "return"};
const expected_token t_if = {TOKEN_IF, "if"};
const expected_token t_else = {TOKEN_ELSE, "else"};
const expected_token t_lparen = {TOKEN_LPAREN, "("};
const expected_token t_rparen = {TOKEN_RPAREN, ")"};
const expected_token t_lbrace = {TOKEN_LBRACE, "{"};
const expected_token t_rbrace = {TOKEN_RBRACE, "}"};
const expected_token t_semicolon = {TOKEN_SEMICOLON, ";"};

const lex_case lex_cases[] = {
    {"empty buffer", "", {}},
    {"blanks only", " \t\r\n  \n", {}},
    {"return statement", "return 42;", {t_return, t_constant("42"), t_semicolon}},
    {"punctuation without blanks",
     "if(1)else{}",
     {t_if, t_lparen, t_constant("1"), t_rparen, t_else, t_lbrace, t_rbrace}},
    {"every punctuation byte", "(){};", {t_lparen, t_rparen, t_lbrace, t_rbrace, t_semicolon}},
    {"if else statement",
     "if (1) return 2; else return 3;",
     {t_if, t_lparen, t_constant("1"), t_rparen, t_return, t_constant("2"), t_semicolon, t_else,
      t_return, t_constant("3"), t_semicolon}},
    {"function",
     "int main(void) {}",
     {t_int, t_identifier("main"), t_lparen, t_void, t_rparen, t_lbrace, t_rbrace}},

    // Digit runs.
    {"digits at the end", "42", {t_constant("42")}},
    {"identifier at the end", "return", {t_return}},
    {"one digit", "7", {t_constant("7")}},
    {"leading zeros kept", "007", {t_constant("007")}},
    {"no length limit",
     "123456789012345678901234567890",
     {t_constant("123456789012345678901234567890")}},
    {"digits then letter", "42abc", {t_invalid("42"), t_identifier("abc")}},
    {"digits then upper case letter", "0X1", {t_invalid("0"), t_identifier("X1")}},
    {"digits then underscore", "42_", {t_invalid("42"), t_identifier("_")}},
    {"digits then keyword", "1if", {t_invalid("1"), t_if}},
    {"digits then punctuation", "1;2)", {t_constant("1"), t_semicolon, t_constant("2"), t_rparen}},
    {"digits then a byte of no token", "1=2", {t_constant("1"), t_invalid("="), t_constant("2")}},
    {"digits then blank", "1 a", {t_constant("1"), t_identifier("a")}},

    // Identifiers and keywords.
    {"identifiers with digits",
     "x42 _ _9 a_b9_",
     {t_identifier("x42"), t_identifier("_"), t_identifier("_9"), t_identifier("a_b9_")}},
    {"every keyword", "int void return if else", {t_int, t_void, t_return, t_if, t_else}},
    {"keywords differ in case",
     "Int VOID Return iF ELSE",
     {t_identifier("Int"), t_identifier("VOID"), t_identifier("Return"), t_identifier("iF"),
      t_identifier("ELSE")}},
    {"prefixes of keywords",
     "in voi retur i els",
     {t_identifier("in"), t_identifier("voi"), t_identifier("retur"), t_identifier("i"),
      t_identifier("els")}},
    {"keywords with more after them",
     "integer elseif returns iff int0 if_ voids",
     {t_identifier("integer"), t_identifier("elseif"), t_identifier("returns"), t_identifier("iff"),
      t_identifier("int0"), t_identifier("if_"), t_identifier("voids")}},
    {"keywords with something before them",
     "_if xint 9else",
     {t_identifier("_if"), t_identifier("xint"), t_invalid("9"), t_else}},
    {"same length as a keyword",
     "iX ent vaid retorn elsa",
     {t_identifier("iX"), t_identifier("ent"), t_identifier("vaid"), t_identifier("retorn"),
      t_identifier("elsa")}},

    // Bytes that begin no token: one byte each, and the lexer goes on after it.
    {"operators",
     "x = 1+2",
     {t_identifier("x"), t_invalid("="), t_constant("1"), t_invalid("+"), t_constant("2")}},
    {"comment and directive bytes", "#/", {t_invalid("#"), t_invalid("/")}},
    {"vertical tab is no blank", "a\vb", {t_identifier("a"), t_invalid("\v"), t_identifier("b")}},
    {"form feed is no blank", "a\fb", {t_identifier("a"), t_invalid("\f"), t_identifier("b")}},
    {"NUL inside the buffer",
     std::string("a\0b\0", 4),
     {t_identifier("a"),
      {TOKEN_INVALID, std::string(1, '\0')},
      t_identifier("b"),
      {TOKEN_INVALID, std::string(1, '\0')}}},
    {"bytes from 0x80 up",
     "\x80x\xff\xc3\xa9",
     {t_invalid("\x80"), t_identifier("x"), t_invalid("\xff"), t_invalid("\xc3"),
      t_invalid("\xa9")}},
    {"invalid byte at the end",
     "return 0;@",
     {t_return, t_constant("0"), t_semicolon, t_invalid("@")}},
    {"invalid bytes in a row", "==", {t_invalid("="), t_invalid("=")}},

    // Blanks.
    {"all four blanks between tokens",
     "a\tb\r\nc",
     {t_identifier("a"), t_identifier("b"), t_identifier("c")}},
    {"blanks around tokens", " \n\t\rreturn\r\n\t 0 ;\n", {t_return, t_constant("0"), t_semicolon}},
};

// Each source in a heap block of exactly its size, so that a read at index
// size is an overread that the sanitizer build reports.
TEST(Lexer, TokensOfEachSourceInAnExactBuffer) {
    for (const lex_case& c : lex_cases) {
        SCOPED_TRACE(std::string(c.name) + ": \"" + escaped(c.source) + "\"");
        uint8_t* buf = new uint8_t[c.source.size()];
        // The buffer holds no terminator on purpose.
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
        memcpy(buf, c.source.data(), c.source.size());
        check_lex(buf, (int)c.source.size(), c.tokens);
        delete[] buf;
    }
}

// The same sources as the front of a larger buffer: whatever byte follows
// the range must not change a token, since the lexer never looks at it.
TEST(Lexer, ByteAfterTheRangeIsNeverLookedAt) {
    const char after[] = {'a', '_', '0', ' ', '(', ';', '\0', '='};
    for (const lex_case& c : lex_cases) {
        for (char next : after) {
            SCOPED_TRACE(std::string(c.name) + ": \"" + escaped(c.source) + "\" followed by \"" +
                         escaped(std::string(1, next)) + "\"");
            std::string larger = c.source + next + "x1";
            check_lex((const uint8_t*)larger.data(), (int)c.source.size(), c.tokens);
        }
    }
}

// Every byte value alone in a buffer, and before an identifier: a blank
// gives no token, a letter or underscore an identifier, a digit a constant,
// the five punctuation bytes their own types, every other byte TOKEN_INVALID
// with that one byte as its text.
TEST(Lexer, EveryByteValue) {
    for (int value = 0; value < 256; value++) {
        uint8_t c = (uint8_t)value;
        std::string byte(1, (char)c);
        SCOPED_TRACE(testing::Message() << "byte " << value);
        token_type type = TOKEN_INVALID;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') type = TOKEN_IDENTIFIER;
        if (c >= '0' && c <= '9') type = TOKEN_CONSTANT;
        if (c == '(') type = TOKEN_LPAREN;
        if (c == ')') type = TOKEN_RPAREN;
        if (c == '{') type = TOKEN_LBRACE;
        if (c == '}') type = TOKEN_RBRACE;
        if (c == ';') type = TOKEN_SEMICOLON;

        uint8_t* alone = new uint8_t[1]{c};
        if (is_blank(c)) {
            check_lex(alone, 1, {});
        } else {
            check_lex(alone, 1, {{type, byte}});
        }
        delete[] alone;

        // Before "(": the byte's token ends at it, whatever the byte is.
        uint8_t* before = new uint8_t[2]{c, '('};
        if (is_blank(c)) {
            check_lex(before, 2, {t_lparen});
        } else {
            check_lex(before, 2, {{type, byte}, t_lparen});
        }
        delete[] before;
    }
}

TEST(Lexer, TokenPositionsAreOffsetsIntoTheBuffer) {
    const char* text = " \tif(x1)\r\n42;";
    uint8_t* buf = new uint8_t[13];
    memcpy(buf, text, 13);  // NOLINT(bugprone-not-null-terminated-result)
    lexer_state state = {buf, 0, 13};
    struct {
        token_type type;
        int start, end;
    } want[] = {
        {TOKEN_IF, 2, 4},     {TOKEN_LPAREN, 4, 5},     {TOKEN_IDENTIFIER, 5, 7},
        {TOKEN_RPAREN, 7, 8}, {TOKEN_CONSTANT, 10, 12}, {TOKEN_SEMICOLON, 12, 13},
        {TOKEN_EOF, 13, 13},
    };
    for (auto& w : want) {
        token got = lexer_next_token(&state);
        EXPECT_EQ(got.type, w.type)
            << token_type_str(got.type) << " for " << token_type_str(w.type);
        EXPECT_EQ(got.start - buf, w.start) << token_type_str(w.type);
        EXPECT_EQ(got.end - buf, w.end) << token_type_str(w.type);
        EXPECT_EQ(state.offset, w.end) << token_type_str(w.type);
    }
    delete[] buf;
}

// The cursor is the caller's: a lexer started part way through a buffer goes
// on from there, and two cursors over one buffer do not disturb each other.
TEST(Lexer, CursorsAreIndependent) {
    const uint8_t* buf = (const uint8_t*)"return 42;";
    lexer_state first = {buf, 0, 10};
    lexer_state second = {buf, 6, 10};
    EXPECT_EQ(lexer_next_token(&first).type, TOKEN_RETURN);
    token constant = lexer_next_token(&second);
    EXPECT_EQ(constant.type, TOKEN_CONSTANT);
    EXPECT_EQ(constant.start, buf + 7);
    EXPECT_EQ(lexer_next_token(&second).type, TOKEN_SEMICOLON);
    EXPECT_EQ(lexer_next_token(&second).type, TOKEN_EOF);
    EXPECT_EQ(first.offset, 6);
    EXPECT_EQ(lexer_next_token(&first).type, TOKEN_CONSTANT);
}

}  // namespace
