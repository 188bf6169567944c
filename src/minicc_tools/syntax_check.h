// A second reading of one statement that finds its syntax error, if any,
// without building a tree or ending the run: the grammar of parse_statement,
// step for step, so the error it finds is the one at which the parser stops.
// minicc-parse uses it to say where and what, after the parser's own check.
#pragma once

#include "lexer.h"

enum syntax_error_kind : uint32_t {
    SYNTAX_NONE = 0,
    SYNTAX_EXPECTED_STATEMENT = 1,  // found is where a statement must start
    SYNTAX_EXPECTED_TOKEN = 2,      // found was taken where `expected` must stand
    SYNTAX_NESTING = 3,             // found is the `if` that opens one level too many
};

// What precedes the place of the error, for the message.
enum syntax_context : uint32_t {
    CONTEXT_START = 0,      // the start of a statement at the top
    CONTEXT_IF = 1,         // after `if`
    CONTEXT_LPAREN = 2,     // after `if (`
    CONTEXT_CONDITION = 3,  // after `if (constant`
    CONTEXT_THEN = 4,       // after `if (constant)`
    CONTEXT_ELSE = 5,       // after `else`
    CONTEXT_RETURN = 6,     // after `return`
};

struct syntax_error {
    syntax_error_kind kind;
    syntax_context context;
    token_type expected;  // for SYNTAX_EXPECTED_TOKEN
    token found;
};

// Reads one statement from offset of buf[0, size): the first error, or kind
// SYNTAX_NONE when the statement is whole.
syntax_error check_statement(const uint8_t* buf, int size, int offset);

// The message in a C programmer's words, e.g. "expected ')' after the
// condition, found 'return'", as a NUL-terminated string in out; 512 bytes
// always suffice.
constexpr int syntax_message_capacity = 512;
void syntax_error_message(syntax_error error, char* out);

// How a message names a token: "';'", "identifier 'x'", "constant '42'",
// "the end of the file", "invalid token '\x80'"; out as for the message.
void describe_token(token token, char* out, int capacity);
