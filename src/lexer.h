// The token model and the lexer: one token per call, each a view into the
// caller's source buffer.
#pragma once

#include <stdint.h>

enum token_type : uint32_t {
    TOKEN_INVALID = 0,
    TOKEN_EOF = 1,
    TOKEN_IDENTIFIER = 2,
    TOKEN_CONSTANT = 3,
    TOKEN_INT = 4,
    TOKEN_VOID = 5,
    TOKEN_RETURN = 6,
    TOKEN_IF = 7,
    TOKEN_ELSE = 8,
    TOKEN_LPAREN = 9,
    TOKEN_RPAREN = 10,
    TOKEN_LBRACE = 11,
    TOKEN_RBRACE = 12,
    TOKEN_SEMICOLON = 13,
};

// The text of a token is the bytes from start up to, not including, end.
struct token {
    token_type type;
    const uint8_t* start;
    const uint8_t* end;
    int value;  // always 0
};

// The cursor over one source buffer; the lexer only moves offset forward.
struct lexer_state {
    const uint8_t* buf;
    int offset;
    int size;
};

// Skips blanks and returns the next token. Never fails: a byte that begins no
// token comes back as TOKEN_INVALID; at the end it returns TOKEN_EOF forever.
token lexer_next_token(lexer_state* state);
