#include "document_highlight.h"

#include <string.h>

#include "range_json.h"
#include "source_tokens.h"
#include "statement_at.h"
#include "token_facts.h"

// DocumentHighlightKind.Text: the keywords are neither read nor written.
constexpr int highlight_kind_text = 1;

json document_highlights(const text_document* document, position_encoding encoding, size_t offset) {
    text_view text = text_document_view(document, encoding);
    json list = json::array();
    token t;
    const minicc_document* parsed = document->parsed;
    if (!parsed || !source_token_at(text.buf, text.size, offset, &t)) return list;
    int32_t index = if_statement_of_keyword(parsed, t.type, (size_t)(t.start - text.buf));
    if (index < 0) return list;
    const minicc_statement* s = &parsed->statements[index];
    size_t start = (size_t)s->start.offset;
    list.push_back(
        json{{"range", range_json(&text, start, start + strlen(token_spelling(TOKEN_IF)))},
             {"kind", highlight_kind_text}});
    if (s->else_offset >= 0) {
        size_t else_start = (size_t)s->else_offset;
        list.push_back(json{{"range", range_json(&text, else_start,
                                                 else_start + strlen(token_spelling(TOKEN_ELSE)))},
                            {"kind", highlight_kind_text}});
    }
    return list;
}
