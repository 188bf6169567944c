#include "document_outline.h"

#include <string.h>

#include <string>

#include "ast_print.h"
#include "range_json.h"
#include "token_facts.h"

// SymbolKind values: an `if` holds statements as a namespace holds names;
// a `return` gives a constant.
constexpr int symbol_kind_namespace = 3;
constexpr int symbol_kind_constant = 14;

static std::string constant_text(const text_document* document, const minicc_statement* s) {
    return document->text.substr((size_t)s->constant.offset,
                                 (size_t)(s->constant_end - s->constant.offset));
}

// The positions are taken in increasing order of offset (the statement's
// start and keyword, its branches, then its end), so one cursor serves all.
static json symbol(const text_document* document, position_cursor* cursor, int32_t index) {
    const minicc_statement* s = &document->parsed->statements[index];
    bool is_if = s->type == MINICC_STATEMENT_IF_ELSE;
    size_t start = (size_t)s->start.offset;
    const char* keyword = token_spelling(is_if ? TOKEN_IF : TOKEN_RETURN);
    std::string name = is_if ? std::string(keyword) + " " + token_spelling(TOKEN_LPAREN) +
                                   constant_text(document, s) + token_spelling(TOKEN_RPAREN)
                             : std::string(keyword) + " " + constant_text(document, s);
    if (is_if && s->statement_else >= 0) name += std::string(" ") + token_spelling(TOKEN_ELSE);
    json from = position_json(position_at(cursor, start, SIDE_START));
    json keyword_range = range_json(cursor, start, start + strlen(keyword));
    json children = json::array();
    if (is_if) {
        children.push_back(symbol(document, cursor, s->statement_if));
        if (s->statement_else >= 0) children.push_back(symbol(document, cursor, s->statement_else));
    }
    json to = position_json(position_at(cursor, (size_t)s->end.offset, SIDE_END));
    // Members are moved in, not listed in an initializer, which would copy
    // them: a large file has tens of thousands of symbols.
    json range = json::object();
    range["start"] = std::move(from);
    range["end"] = std::move(to);
    json item = json::object();
    item["name"] = std::move(name);
    item["detail"] = statement_type_str((statement_type)s->type);
    item["kind"] = is_if ? symbol_kind_namespace : symbol_kind_constant;
    item["range"] = std::move(range);
    item["selectionRange"] = std::move(keyword_range);
    if (is_if) item["children"] = std::move(children);
    return item;
}

json document_symbols(const text_document* document, position_encoding encoding) {
    text_view text = text_document_view(document, encoding);
    position_cursor cursor = position_cursor_start(&text);
    json list = json::array();
    if (!document->parsed) return list;
    for (size_t i = 0; i < document->parsed->statement_count; i++) {
        if (document->parsed->statements[i].parent < 0) {
            list.push_back(symbol(document, &cursor, (int32_t)i));
        }
    }
    return list;
}

json folding_ranges(const text_document* document, position_encoding encoding) {
    text_view text = text_document_view(document, encoding);
    json list = json::array();
    if (!document->parsed) return list;
    // Only lines are needed: they come from the index alone.
    for (size_t i = 0; i < document->parsed->statement_count; i++) {
        const minicc_statement* s = &document->parsed->statements[i];
        uint32_t first = line_of_offset(&text, (size_t)s->start.offset);
        uint32_t last = line_of_offset(&text, (size_t)s->end.offset);
        if (last > first) list.push_back(json{{"startLine", first}, {"endLine", last}});
    }
    return list;
}
