#include "statement_at.h"

int32_t statement_at(const minicc_document* document, size_t offset) {
    if (!document) return -1;
    // Statements come parent first, in file order, and a statement's bytes
    // hold its branches' and no other's: the last one that holds offset is
    // the innermost. The first one that starts after offset ends the search.
    int32_t found = -1;
    for (size_t i = 0; i < document->statement_count; i++) {
        const minicc_statement* s = &document->statements[i];
        if ((size_t)s->start.offset > offset) break;
        if (offset <= (size_t)s->end.offset) found = (int32_t)i;
    }
    return found;
}

int32_t if_statement_of_keyword(const minicc_document* document, uint32_t keyword, size_t offset) {
    if (!document || (keyword != TOKEN_IF && keyword != TOKEN_ELSE)) return -1;
    for (size_t i = 0; i < document->statement_count; i++) {
        const minicc_statement* s = &document->statements[i];
        if (s->type != MINICC_STATEMENT_IF_ELSE) continue;
        int32_t at = keyword == TOKEN_IF ? s->start.offset : s->else_offset;
        if (at == (int32_t)offset) return (int32_t)i;
    }
    return -1;
}
