#include "completion.h"

#include <string.h>

#include <string>

#include "document_edit.h"
#include "source_tokens.h"
#include "statement_at.h"
#include "statement_reader.h"
#include "token_facts.h"

static bool is_word(token_type type) {
    return type == TOKEN_IDENTIFIER || token_fact_of(type)->token_class == TOKEN_CLASS_KEYWORD;
}

uint32_t keywords_at(const uint8_t* buf, size_t size, size_t offset,
                     const minicc_document* parsed) {
    if (offset > size) offset = size;
    reading_resume from = {{0, 1, 1}, 0, false, false};
    if (parsed) from = document_resume_before(parsed, offset);
    token t;
    if (source_token_at(buf, size, (size_t)from.place.offset, offset, &t) && is_word(t.type)) {
        offset = (size_t)(t.start - buf);
        if (parsed) from = document_resume_before(parsed, offset);
    }
    // The reading of the text before the cursor says what may come next:
    // from the last of the document's readings that lies before it, which
    // reads that text as the text's start would.
    statement_reader reader = statement_reader_resumed(buf, (int)offset, &from);
    statement_read read;
    bool any = false;
    statement_read last = {};
    while (read_statement(&reader, &read)) {
        last = read;
        any = true;
    }
    const uint32_t statement = 1u << TOKEN_IF | 1u << TOKEN_RETURN;
    const uint32_t with_else = statement | 1u << TOKEN_ELSE;
    if (!any) return statement;
    switch (last.result) {
    case READ_GOOD: return reader.else_may_follow ? with_else : statement;
    case READ_EXPECTED_STATEMENT:
        if (last.found.type == TOKEN_EOF) return statement;
        break;
    case READ_EXPECTED_TOKEN:
        // `if (` or `return` wants a token no keyword is.
        if (last.found.type == TOKEN_EOF) return 0;
        break;
    case READ_NESTING:
    case READ_TREE_STORE: break;
    }
    // The reading went on after an error, to the cursor: a statement may
    // start, or an else close an if the broken statement left open.
    return reader.open_ifs > 0 ? with_else : statement;
}

size_t completion_items(uint32_t keywords, bool snippets, completion_item items[3]) {
    const token_type order[] = {TOKEN_IF, TOKEN_ELSE, TOKEN_RETURN};
    size_t count = 0;
    for (token_type type : order) {
        if (!(keywords & 1u << type)) continue;
        std::string label = token_spelling(type);
        std::string snippet = type == TOKEN_IF ? label + " " + token_spelling(TOKEN_LPAREN) + "$1" +
                                                     token_spelling(TOKEN_RPAREN) + " $0"
                                               : label + " $0";
        items[count++] = {token_spelling(type), snippets ? snippet : label, snippets};
    }
    return count;
}

bool definition_of(const text_document* document, size_t offset, byte_range* found) {
    const uint8_t* buf = (const uint8_t*)document->text.data();
    const minicc_document* parsed = document->parsed;
    token t;
    if (!parsed || !text_document_token_at(document, offset, &t)) return false;
    int32_t index = if_statement_of_keyword(parsed, t.type, (size_t)(t.start - buf));
    if (index < 0) return false;
    minicc_statement s = document_statement(parsed, (size_t)index);
    token_type other = t.type == TOKEN_IF ? TOKEN_ELSE : TOKEN_IF;
    int32_t at = other == TOKEN_IF ? s.start.offset : s.else_offset;
    if (at < 0) return false;
    *found = {(size_t)at, (size_t)at + strlen(token_spelling(other))};
    return true;
}
