#include "source_tokens.h"

#include "utf8.h"

source_tokens source_tokens_start(const uint8_t* buf, size_t size) {
    source_tokens tokens;
    tokens.lexer = {buf, 0, (int)size};
    tokens.count = 0;
    tokens.next = 0;
    return tokens;
}

token source_token_next_slowly(source_tokens* tokens) {
    if (tokens->next == tokens->count) {
        tokens->count = lexer_next_tokens(&tokens->lexer, tokens->batch, source_token_batch);
        tokens->next = 0;
    }
    token t = tokens->batch[tokens->next++];
    if (t.type != TOKEN_INVALID) return t;
    // A batch ends with its invalid token, so the lexer stands just after
    // it, and may be moved on past the rest of its character.
    uint32_t code_point;
    int length = utf8_sequence(t.start, tokens->lexer.buf + tokens->lexer.size, &code_point);
    if (length > 1) {
        // Each byte of the character is an invalid token of its own.
        t.end = t.start + length;
        tokens->lexer.offset = (int)(t.end - tokens->lexer.buf);
    }
    return t;
}

bool source_token_at(const uint8_t* buf, size_t size, size_t from, size_t offset, token* found) {
    source_tokens tokens = source_tokens_start(buf, size);
    tokens.lexer.offset = (int)from;
    bool have = false;
    for (;;) {
        token t = source_token_next(&tokens);
        if (t.type == TOKEN_EOF) break;
        size_t start = (size_t)(t.start - buf), end = (size_t)(t.end - buf);
        if (start > offset) break;
        if (offset <= end) {
            *found = t;
            have = true;
            if (offset < end) break;
        }
    }
    return have;
}
