/*
 * Sets up and refills the run of tokens that the inline peek and consume hand out, and rebuilds a
 * token_reader from it.
 */
#include "token_buffer.h"

void token_buffer_set(token_buffer* tokens, const uint8_t* buf, int size, int offset) {
    tokens->buf = buf;
    tokens->size = size;
    tokens->lexer = {buf, offset, size};
    // Equal count and next make the first peek refill.
    tokens->count = 0;
    tokens->next = 0;
    tokens->have_token = false;
    tokens->offset = offset;
}

void token_buffer_refill(token_buffer* tokens) {
    tokens->count = lexer_next_tokens(&tokens->lexer, tokens->tokens, token_buffer_capacity);
    tokens->next = 0;
}

token_reader token_buffer_reader(const token_buffer* tokens) {
    // The run's lexer is usually further ahead, hence offset.
    token_reader reader = {false, {}, {tokens->buf, tokens->offset, tokens->size}};
    if (tokens->have_token) {
        reader.have_token = true;
        reader.token = tokens->tokens[tokens->next];
    }
    return reader;
}
