#include "token_facts.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "ast_print.h"
#include "lexer.h"

namespace {

// Every type of the lexer, by value, with the class a user would expect.
struct fact_case {
    token_type type;
    token_class expected_class;
    const char* class_name;
};

const fact_case fact_cases[] = {
    {TOKEN_INVALID, TOKEN_CLASS_INVALID, "invalid"},
    {TOKEN_EOF, TOKEN_CLASS_END, "end"},
    {TOKEN_IDENTIFIER, TOKEN_CLASS_VARIABLE, "variable"},
    {TOKEN_CONSTANT, TOKEN_CLASS_NUMBER, "number"},
    {TOKEN_INT, TOKEN_CLASS_KEYWORD, "keyword"},
    {TOKEN_VOID, TOKEN_CLASS_KEYWORD, "keyword"},
    {TOKEN_RETURN, TOKEN_CLASS_KEYWORD, "keyword"},
    {TOKEN_IF, TOKEN_CLASS_KEYWORD, "keyword"},
    {TOKEN_ELSE, TOKEN_CLASS_KEYWORD, "keyword"},
    {TOKEN_LPAREN, TOKEN_CLASS_OPERATOR, "operator"},
    {TOKEN_RPAREN, TOKEN_CLASS_OPERATOR, "operator"},
    {TOKEN_LBRACE, TOKEN_CLASS_OPERATOR, "operator"},
    {TOKEN_RBRACE, TOKEN_CLASS_OPERATOR, "operator"},
    {TOKEN_SEMICOLON, TOKEN_CLASS_OPERATOR, "operator"},
};

// The lexer's tokens of a whole text.
struct lexed {
    token first;
    token second;
};

lexed lex_two(const std::string& text) {
    lexer_state state = {(const uint8_t*)text.data(), 0, (int)text.size()};
    token first = lexer_next_token(&state);
    return {first, lexer_next_token(&state)};
}

// Each row stands at its type's value and holds that type, and the table has
// a row for every type that token_type_str names.
TEST(TokenFacts, OneRowForEachTypeOfTheLexer) {
    ASSERT_EQ(sizeof fact_cases / sizeof fact_cases[0], (size_t)TOKEN_SEMICOLON + 1);
    for (const fact_case& c : fact_cases) {
        SCOPED_TRACE(token_type_str(c.type));
        const token_fact* fact = token_fact_of(c.type);
        ASSERT_NE(fact, nullptr);
        EXPECT_EQ(fact->type, c.type);
        EXPECT_EQ(fact->token_class, c.expected_class);
        EXPECT_STREQ(token_class_name(fact->token_class), c.class_name);
        EXPECT_EQ(token_spelling(c.type), fact->spelling);
    }
}

// A spelling is exactly the text that lexes to its type, alone and followed
// by more text; the types without one have text of their own choosing
// (names, digits, bad bytes) or none (the end).
TEST(TokenFacts, EachSpellingLexesToItsType) {
    for (const fact_case& c : fact_cases) {
        SCOPED_TRACE(token_type_str(c.type));
        const char* spelling = token_spelling(c.type);
        bool fixed_text =
            c.expected_class == TOKEN_CLASS_KEYWORD || c.expected_class == TOKEN_CLASS_OPERATOR;
        if (!fixed_text) {
            EXPECT_EQ(spelling, nullptr);
            continue;
        }
        ASSERT_NE(spelling, nullptr);
        std::string text = spelling;
        lexed alone = lex_two(text);
        EXPECT_EQ(alone.first.type, c.type);
        EXPECT_EQ(alone.first.end - alone.first.start, (long)text.size());
        EXPECT_EQ(alone.second.type, TOKEN_EOF);
        // A keyword's spelling is the whole name: one letter more makes an
        // identifier.
        if (c.expected_class == TOKEN_CLASS_KEYWORD) {
            EXPECT_EQ(lex_two(text + "x").first.type, TOKEN_IDENTIFIER);
            EXPECT_EQ(lex_two(text + " x").first.type, c.type);
        }
    }
}

// Texts of the types without a spelling come out in the class that the
// table gives their type.
TEST(TokenFacts, OtherTokensFallInTheirTypesClass) {
    const struct {
        const char* text;
        token_type type;
    } cases[] = {
        {"name", TOKEN_IDENTIFIER},  {"_x9", TOKEN_IDENTIFIER}, {"Return", TOKEN_IDENTIFIER},
        {"0", TOKEN_CONSTANT},       {"123", TOKEN_CONSTANT},   {"@", TOKEN_INVALID},
        {"\xc3\xa9", TOKEN_INVALID}, {"", TOKEN_EOF},           {"  \n", TOKEN_EOF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        token first = lex_two(c.text).first;
        EXPECT_EQ(first.type, c.type);
        EXPECT_EQ(token_fact_of(first.type)->type, c.type);
    }
}

// A value outside the lexer's types gets the invalid row, never a read past
// the table: the language server and the page take types from the outside.
TEST(TokenFacts, ValuesOutsideTheTableAreInvalid) {
    const uint32_t values[] = {TOKEN_SEMICOLON + 1, 100, 0x80000000u, 0xffffffffu};
    for (uint32_t value : values) {
        SCOPED_TRACE(value);
        const token_fact* fact = token_fact_of((token_type)value);
        EXPECT_EQ(fact->type, TOKEN_INVALID);
        EXPECT_EQ(fact->spelling, nullptr);
        EXPECT_EQ(fact->token_class, TOKEN_CLASS_INVALID);
    }
    EXPECT_STREQ(token_class_name((token_class)99), "end");
}

}  // namespace
