/*
 * Both functions loop down a statement's last branch, one to its closing constant, the other to an
 * if without else.
 */
#include "tree_places.h"

int statement_end(const uint8_t* buf, const statement* statement) {
    for (;;) {
        if (statement->type == STATEMENT_RETURN) {
            return (int)(statement->statement_return->expression->constant.end - buf);
        }
        const statement_if_else* if_else = statement->statement_if_else;
        statement = if_else->statement_else ? if_else->statement_else : if_else->statement_if;
    }
}

bool ends_open_if(const statement* statement) {
    while (statement->type == STATEMENT_IF_ELSE) {
        if (!statement->statement_if_else->statement_else) return true;
        statement = statement->statement_if_else->statement_else;
    }
    // The walk reached a return, so each if on the way has its else.
    return false;
}
