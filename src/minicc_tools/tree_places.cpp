/*
 * Turns parts of a parsed tree into byte offsets by pointer arithmetic against the buffer its
 * tokens point into. Each function walks to a constant, then lexes forward with a lexer of its
 * own, so calls share no state and may come in any order.
 */
#include "tree_places.h"

#include "lexer.h"

// The start of the token after the one that starts at or after offset.
static int second_token_start(const uint8_t* buf, int size, int offset) {
    lexer_state lexer = {buf, offset, size};
    lexer_next_token(&lexer);
    return (int)(lexer_next_token(&lexer).start - buf);
}

// Follows the else branch where there is one, otherwise the then-branch: `if (1) return 2` ends
// just after the 2.
int statement_end(const uint8_t* buf, const statement* statement) {
    for (;;) {
        if (statement->type == STATEMENT_RETURN) {
            return (int)(statement->statement_return->expression->constant.end - buf);
        }
        const statement_if_else* if_else = statement->statement_if_else;
        statement = if_else->statement_else ? if_else->statement_else : if_else->statement_if;
    }
}

int then_start(const uint8_t* buf, int size, const statement_if_else* if_else) {
    return second_token_start(buf, size, (int)(if_else->expression->constant.end - buf));
}

else_place else_place_of(const uint8_t* buf, int size, const statement_if_else* if_else) {
    if (!if_else->statement_else) return {-1, -1};
    lexer_state lexer = {buf, statement_end(buf, if_else->statement_if), size};
    int else_offset = (int)(lexer_next_token(&lexer).start - buf);
    return {else_offset, (int)(lexer_next_token(&lexer).start - buf)};
}

// Then-branches need no look, since an else already follows them.
bool ends_open_if(const statement* statement) {
    while (statement->type == STATEMENT_IF_ELSE) {
        if (!statement->statement_if_else->statement_else) return true;
        statement = statement->statement_if_else->statement_else;
    }
    return false;
}
