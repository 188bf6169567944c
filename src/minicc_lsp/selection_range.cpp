#include "selection_range.h"

#include "range_json.h"
#include "source_tokens.h"
#include "statement_at.h"

static json selection_range(const text_document* document, const text_view* text, size_t offset) {
    const minicc_document* parsed = document->parsed;
    token t;
    bool on_token = source_token_at(text->buf, text->size, offset, &t);
    size_t at = on_token ? (size_t)(t.start - text->buf) : offset;
    // Built from the outside in, as each range holds the one inside it.
    std::vector<int32_t> around;
    for (int32_t i = statement_at(parsed, at); i >= 0; i = parsed->statements[i].parent) {
        around.push_back(i);
    }
    json range = nullptr;
    for (size_t k = around.size(); k-- > 0;) {
        const minicc_statement* s = &parsed->statements[around[k]];
        json inner = {{"range", range_json(text, (size_t)s->start.offset, (size_t)s->end.offset)}};
        if (!range.is_null()) inner["parent"] = std::move(range);
        range = std::move(inner);
    }
    size_t start = on_token ? at : offset;
    size_t end = on_token ? (size_t)(t.end - text->buf) : offset;
    json inner = {{"range", range_json(text, start, end)}};
    if (!range.is_null()) inner["parent"] = std::move(range);
    return inner;
}

json selection_ranges(const text_document* document, position_encoding encoding,
                      const std::vector<size_t>& offsets) {
    text_view text = text_document_view(document, encoding);
    json list = json::array();
    for (size_t offset : offsets) list.push_back(selection_range(document, &text, offset));
    return list;
}
