// The token model and the lexer: one token per call, or a run of them, each a
// view into the caller's source buffer.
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

// Stores in tokens[0, n) and returns n (1 <= n <= capacity, capacity >= 1)
// exactly the tokens that n calls of lexer_next_token would return, and
// leaves state as they would. It stops early after a TOKEN_EOF or a
// TOKEN_INVALID, so a caller that stops there has lexed nothing past it.
int lexer_next_tokens(lexer_state* state, token* tokens, int capacity);

// How the lexer examines the bytes; every path gives the same tokens. The
// best one that is compiled in and that the processor has is chosen once,
// at start-up: AVX2 or SSE2 blocks on x86-64, the byte loops elsewhere.
enum lexer_path : uint32_t {
    LEXER_PATH_SCALAR = 0,  // byte by byte
    LEXER_PATH_SSE2 = 1,    // 16-byte blocks
    LEXER_PATH_AVX2 = 2,    // 32-byte blocks
};

// Whether the path is compiled in and the processor can run it.
bool lexer_path_supported(lexer_path path);
lexer_path lexer_active_path();
// For tests that compare the paths: every later call uses the given path.
// Returns false, and changes nothing, for a path that is not supported.
bool lexer_force_path(lexer_path path);
// "scalar", "sse2", "avx2".
const char* lexer_path_name(lexer_path path);
