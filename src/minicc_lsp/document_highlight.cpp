#include "document_highlight.h"

#include "range_json.h"
#include "source_tokens.h"

// DocumentHighlightKind.Text: the keywords are neither read nor written.
constexpr int highlight_kind_text = 1;

json document_highlights(const text_document* document, position_encoding encoding, size_t offset) {
    text_view text = text_document_view(document, encoding);
    json list = json::array();
    token t;
    const minicc_document* parsed = document->parsed;
    if (!parsed || !source_token_at(text.buf, text.size, offset, &t)) return list;
    if (t.type != TOKEN_IF && t.type != TOKEN_ELSE) return list;
    int32_t at = (int32_t)(t.start - text.buf);
    for (size_t i = 0; i < parsed->statement_count; i++) {
        const minicc_statement* s = &parsed->statements[i];
        if (s->type != MINICC_STATEMENT_IF_ELSE) continue;
        if (t.type == TOKEN_IF ? s->start.offset != at : s->else_offset != at) continue;
        size_t start = (size_t)s->start.offset;
        list.push_back(
            json{{"range", range_json(&text, start, start + 2)}, {"kind", highlight_kind_text}});
        if (s->else_offset >= 0) {
            size_t else_start = (size_t)s->else_offset;
            list.push_back(json{{"range", range_json(&text, else_start, else_start + 4)},
                                {"kind", highlight_kind_text}});
        }
        break;
    }
    return list;
}
