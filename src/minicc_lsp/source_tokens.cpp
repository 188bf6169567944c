#include "source_tokens.h"

#include "utf8.h"

source_tokens source_tokens_start(const uint8_t* buf, size_t size) {
    return {lexer_state{buf, 0, (int)size}};
}

token source_token_next(source_tokens* tokens) {
    token t = lexer_next_token(&tokens->lexer);
    if (t.type != TOKEN_INVALID) return t;
    uint32_t code_point;
    int length = utf8_sequence(t.start, tokens->lexer.buf + tokens->lexer.size, &code_point);
    if (length > 1) {
        // Each byte of the character is an invalid token of its own.
        t.end = t.start + length;
        tokens->lexer.offset = (int)(t.end - tokens->lexer.buf);
    }
    return t;
}

bool source_token_at(const uint8_t* buf, size_t size, size_t offset, token* found) {
    source_tokens tokens = source_tokens_start(buf, size);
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
