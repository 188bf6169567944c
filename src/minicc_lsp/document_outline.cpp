#include "document_outline.h"

#include <string.h>

#include "ast_print.h"
#include "token_facts.h"

// SymbolKind values: an `if` holds statements as a namespace holds names;
// a `return` gives a constant.
constexpr uint32_t symbol_kind_namespace = 3;
constexpr uint32_t symbol_kind_constant = 14;

// Appends part to the name, which has room for size bytes and its NUL; a
// part too long is cut (none is: they are keywords and punctuation).
static void name_add(char* name, size_t size, const char* part) {
    size_t used = strlen(name), more = strlen(part);
    if (used + more >= size) more = size - 1 - used;
    memcpy(name + used, part, more);
    name[used + more] = '\0';
}

outline_symbol outline_symbol_of(const text_document* document, int32_t index) {
    const minicc_statement* s = &document->parsed->statements[index];
    bool is_if = s->type == MINICC_STATEMENT_IF_ELSE;
    const char* keyword = token_spelling(is_if ? TOKEN_IF : TOKEN_RETURN);
    size_t start = (size_t)s->start.offset;
    outline_symbol symbol = {};
    symbol.bytes = {start, (size_t)s->end.offset};
    symbol.keyword = {start, start + strlen(keyword)};
    symbol.constant = {(size_t)s->constant.offset, (size_t)s->constant_end};
    symbol.detail = statement_type_str((statement_type)s->type);
    symbol.kind = is_if ? symbol_kind_namespace : symbol_kind_constant;
    symbol.children[0] = is_if ? s->statement_if : -1;
    symbol.children[1] = is_if ? s->statement_else : -1;
    name_add(symbol.name_before, sizeof symbol.name_before, keyword);
    name_add(symbol.name_before, sizeof symbol.name_before, " ");
    if (is_if) {
        name_add(symbol.name_before, sizeof symbol.name_before, token_spelling(TOKEN_LPAREN));
        name_add(symbol.name_after, sizeof symbol.name_after, token_spelling(TOKEN_RPAREN));
        if (s->statement_else >= 0) {
            name_add(symbol.name_after, sizeof symbol.name_after, " ");
            name_add(symbol.name_after, sizeof symbol.name_after, token_spelling(TOKEN_ELSE));
        }
    }
    return symbol;
}
