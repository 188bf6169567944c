// The tokens of a source lexed a run at a time and handed out one at a time,
// as a token_reader would hand them out: the run lexer costs a fraction of a
// call per token. It also keeps where the library's own reader would stand
// after the same peeks and consumes, for the reading that has to stop where
// the library stops.
#pragma once

#include <stdint.h>

#include "lexer.h"
#include "parser.h"

// Enough for lexer_next_tokens to take several blocks at a time.
constexpr int token_buffer_capacity = 128;

struct token_buffer {
    const uint8_t* buf;
    int size;
    lexer_state lexer;  // just after the last token of the run
    int count;          // tokens in the run
    int next;           // the one peek gives: tokens[next]
    // As the library's reader: tokens[next] peeked and not consumed; the
    // offset its lexer stands at (after the last token peeked, or where the
    // buffer was set).
    bool have_token;
    int offset;
    token tokens[token_buffer_capacity];
};

// Starts at offset with nothing lexed, as a new token_reader there.
void token_buffer_set(token_buffer* tokens, const uint8_t* buf, int size, int offset);

// As lexer_next_token from where the run stands.
void token_buffer_refill(token_buffer* tokens);

// As peek: the next token, not taken. The tokens are handed out where they
// stand in the run, valid until the next peek: copied field by field into a
// record and read back whole, they would wait for each store.
inline const token* token_buffer_peek(token_buffer* tokens) {
    if (tokens->next == tokens->count) token_buffer_refill(tokens);
    const token* token = &tokens->tokens[tokens->next];
    if (!tokens->have_token) {
        tokens->have_token = true;
        // A token ends where the lexer stopped after it, EOF included.
        tokens->offset = (int)(token->end - tokens->buf);
    }
    return token;
}

// As consume: the next token, taken.
inline const token* token_buffer_consume(token_buffer* tokens) {
    const token* token = token_buffer_peek(tokens);
    tokens->have_token = false;
    tokens->next++;
    return token;
}

// The token_reader the library would hold after the same calls.
token_reader token_buffer_reader(const token_buffer* tokens);
