#include "statement_at.h"

#include "document_edit.h"

int32_t statement_at(const minicc_document* document, size_t offset) {
    if (!document || offset > (size_t)INT32_MAX) return -1;
    // Statements come parent first, in file order, so their starts ascend,
    // and a statement's bytes hold its branches' and no other's: the last
    // one that starts at or before offset is the innermost holder, or inside
    // it, or starts just where the holder ends (and holds offset itself).
    // The holder is that one or the first of its parents that holds offset.
    size_t after = document_statement_after(document, (int32_t)offset);
    for (int32_t i = (int32_t)after - 1; i >= 0;) {
        minicc_statement s = document_statement(document, (size_t)i);
        if (offset <= (size_t)s.end.offset) return i;
        i = s.parent;
    }
    return -1;
}

int32_t if_statement_of_keyword(const minicc_document* document, uint32_t keyword, size_t offset) {
    if (keyword != TOKEN_IF && keyword != TOKEN_ELSE) return -1;
    // An `if` starts its statement, the innermost there; an `else` stands
    // between its if's branches, where no statement inside ends (the
    // constant that ends a branch would run into its letters): the
    // innermost statement there is the if.
    int32_t i = statement_at(document, offset);
    if (i < 0) return -1;
    minicc_statement s = document_statement(document, (size_t)i);
    int32_t at = keyword == TOKEN_IF ? s.start.offset : s.else_offset;
    return s.type == MINICC_STATEMENT_IF_ELSE && at == (int32_t)offset ? i : -1;
}
