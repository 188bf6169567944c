/*
 * Checks that lexing `return 42;` from offset 0 yields the return keyword first.
 */
#include "lexer.h"

#include <gtest/gtest.h>

TEST(Lexer, Smoke) {
    const char* text = "return 42;";
    lexer_state state = {(const uint8_t*)text, 0, 10};
    EXPECT_EQ(lexer_next_token(&state).type, TOKEN_RETURN);
}
