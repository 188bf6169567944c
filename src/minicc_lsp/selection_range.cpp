/*
 * Finds the token at the offset, then the innermost statement holding that token's start, and
 * climbs the parent links until an index is negative.
 */
#include "selection_range.h"

#include "document_edit.h"
#include "source_tokens.h"
#include "statement_at.h"

std::vector<byte_range> selection_chain(const text_document* document, size_t offset) {
    const minicc_document* parsed = document->parsed;
    const uint8_t* buf = (const uint8_t*)document->text.data();
    token t;
    bool on_token = text_document_token_at(document, offset, &t);
    size_t at = on_token ? (size_t)(t.start - buf) : offset;
    std::vector<byte_range> chain;
    if (on_token) {
        chain.push_back({at, (size_t)(t.end - buf)});
    } else {
        chain.push_back({offset, offset});
    }
    // Where parsed is null, statement_at gives -1 and the chain is its first range alone.
    for (int32_t i = statement_at(parsed, at); i >= 0;) {
        minicc_statement s = document_statement(parsed, (size_t)i);
        chain.push_back({(size_t)s.start.offset, (size_t)s.end.offset});
        i = s.parent;
    }
    return chain;
}
