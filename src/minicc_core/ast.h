// The syntax tree: one record per construct, all taken from the class arena.
#pragma once

#include "lexer.h"

// At this stage of the language an expression is one constant, kept as its
// token: the digits are never converted.
struct expression {
    token constant;
};

enum statement_type : uint32_t {
    STATEMENT_RETURN = 0,
    STATEMENT_IF_ELSE = 1,
};

struct statement_return {
    ::expression* expression;
};

struct statement;

struct statement_if_else {
    ::expression* expression;
    statement* statement_if;
    statement* statement_else;  // null when the if has no else
};

struct statement {
    statement_type type;
    union {
        ::statement_return* statement_return;    // when type is STATEMENT_RETURN
        ::statement_if_else* statement_if_else;  // when type is STATEMENT_IF_ELSE
    };
};
