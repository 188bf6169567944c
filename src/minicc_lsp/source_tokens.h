// The tokens of a source as an editor shows them: the lexer's, except that
// the invalid bytes of one well-formed UTF-8 character are one token.
#pragma once

#include <stddef.h>

#include "lexer.h"

struct source_tokens {
    lexer_state lexer;
};

source_tokens source_tokens_start(const uint8_t* buf, size_t size);

// The next token; TOKEN_EOF at the end, forever.
token source_token_next(source_tokens* tokens);

// The token that holds offset, or else the one that ends there (the cursor
// just after a word stands on it); false between tokens or at the end.
bool source_token_at(const uint8_t* buf, size_t size, size_t offset, token* found);
