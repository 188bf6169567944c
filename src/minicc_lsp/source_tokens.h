// The tokens of a source as an editor shows them: the lexer's, except that
// the invalid bytes of one well-formed UTF-8 character are one token.
#pragma once

#include <stddef.h>

#include "lexer.h"

// The lexer hands its tokens over a batch at a time, which costs less than
// a call a token.
constexpr int source_token_batch = 64;

struct source_tokens {
    lexer_state lexer;
    int count;  // of batch
    int next;   // the next one of batch to give
    token batch[source_token_batch];
};

source_tokens source_tokens_start(const uint8_t* buf, size_t size);

token source_token_next_slowly(source_tokens* tokens);

// The next token; TOKEN_EOF at the end, forever. Inline for the common
// token, taken from the batch: a document's tokens are millions.
inline token source_token_next(source_tokens* tokens) {
    if (tokens->next < tokens->count && tokens->batch[tokens->next].type != TOKEN_INVALID) {
        return tokens->batch[tokens->next++];
    }
    return source_token_next_slowly(tokens);
}

// The token that holds offset, or else the one that ends there (the cursor
// just after a word stands on it); false between tokens or at the end. The
// tokens are lexed from from, a token's start before offset (or the text's),
// where lexing gives the text's tokens.
bool source_token_at(const uint8_t* buf, size_t size, size_t from, size_t offset, token* found);
