/*
 * Turns a cursor on either keyword of an if statement into the byte ranges of both: the token
 * leads to the statement's index, and the statement gives the two offsets.
 */
#include "document_highlight.h"

#include <string.h>

#include "document_edit.h"
#include "source_tokens.h"
#include "statement_at.h"
#include "token_facts.h"

static byte_range keyword_at(size_t start, token_type keyword) {
    return {start, start + strlen(token_spelling(keyword))};
}

keyword_pair document_highlights(const text_document* document, size_t offset) {
    keyword_pair pair = {0, {}};
    token t;
    const minicc_document* parsed = document->parsed;
    const uint8_t* buf = (const uint8_t*)document->text.data();
    if (!parsed || !text_document_token_at(document, offset, &t)) return pair;
    int32_t index = if_statement_of_keyword(parsed, t.type, (size_t)(t.start - buf));
    if (index < 0) return pair;
    minicc_statement s = document_statement(parsed, (size_t)index);
    pair.keywords[pair.count++] = keyword_at((size_t)s.start.offset, TOKEN_IF);
    // A negative else_offset means the if has no else: count stays 1 and the second range stays
    // zeroed.
    if (s.else_offset >= 0) {
        pair.keywords[pair.count++] = keyword_at((size_t)s.else_offset, TOKEN_ELSE);
    }
    return pair;
}
