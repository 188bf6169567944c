#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "ast_print.h"
#include "lexer.h"

namespace {

TEST(TokenTypeStr, EachTypeHasItsEnumeratorsName) {
    struct {
        token_type type;
        const char* name;
    } cases[] = {
        {TOKEN_INVALID, "TOKEN_INVALID"},
        {TOKEN_EOF, "TOKEN_EOF"},
        {TOKEN_IDENTIFIER, "TOKEN_IDENTIFIER"},
        {TOKEN_CONSTANT, "TOKEN_CONSTANT"},
        {TOKEN_INT, "TOKEN_INT"},
        {TOKEN_VOID, "TOKEN_VOID"},
        {TOKEN_RETURN, "TOKEN_RETURN"},
        {TOKEN_IF, "TOKEN_IF"},
        {TOKEN_ELSE, "TOKEN_ELSE"},
        {TOKEN_LPAREN, "TOKEN_LPAREN"},
        {TOKEN_RPAREN, "TOKEN_RPAREN"},
        {TOKEN_LBRACE, "TOKEN_LBRACE"},
        {TOKEN_RBRACE, "TOKEN_RBRACE"},
        {TOKEN_SEMICOLON, "TOKEN_SEMICOLON"},
    };
    // The values are part of the interface: the table is indexed by them.
    uint32_t value = 0;
    for (auto& c : cases) {
        EXPECT_EQ((uint32_t)c.type, value) << c.name;
        value++;
        const char* got = token_type_str(c.type);
        ASSERT_NE(got, nullptr) << c.name;
        EXPECT_STREQ(got, c.name) << "value " << (uint32_t)c.type;
        EXPECT_EQ(token_type_str(c.type), got) << c.name << ": a second call gave another pointer";
    }
}

// The text between two slashes of a POSIX extended regular expression that
// matches exactly the given text.
std::string regex_exactly(const std::string& text) {
    std::string out = "^";
    for (char c : text) {
        if (strchr("\\^$.|?*+()[]{}", c)) out += '\\';
        out += c;
    }
    return out + "$";
}

// Any value outside 0 to 13 ends the run with the check's report, read as
// unsigned so that a value with the top bit set fails too.
TEST(TokenTypeStrDeathTest, ValueOutsideTheTableEndsTheRun) {
    const std::string report =
        "minicc_unit_tests: ast_print.cpp:44: token_type_str: Assertion `((int)type) < ((sizeof "
        "(map)) / (sizeof (map[0])))' failed.\n";
    for (uint32_t value : {14u, 1000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << "value " << value);
        EXPECT_EXIT(token_type_str((token_type)value), testing::ExitedWithCode(1),
                    regex_exactly(report));
    }
}

}  // namespace
