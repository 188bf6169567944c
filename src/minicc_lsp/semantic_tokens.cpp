/*
 * Walks the lexer's tokens in order, turning their pointers into offsets from buf, so the text
 * must stay unmoved and unchanged until the walk ends.
 */
#include "semantic_tokens.h"

semantic_tokens semantic_tokens_start(const text_document* document) {
    const uint8_t* buf = (const uint8_t*)document->text.data();
    return {buf, source_tokens_start(buf, document->text.size())};
}

bool semantic_token_next(semantic_tokens* tokens, semantic_token* next) {
    token t = source_token_next(&tokens->tokens);
    if (t.type == TOKEN_EOF) return false;
    next->bytes = {(size_t)(t.start - tokens->buf), (size_t)(t.end - tokens->buf)};
    next->token_class = token_fact_of(t.type)->token_class;
    return true;
}
