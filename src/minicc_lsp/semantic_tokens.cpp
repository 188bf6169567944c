#include "semantic_tokens.h"

#include <vector>

#include "source_tokens.h"
#include "token_facts.h"

// The legend's types are the token classes, in the order of their values:
// a token's type index is its class. The end of the input has no token.
json semantic_tokens_legend() {
    json types = json::array();
    for (uint32_t c = TOKEN_CLASS_KEYWORD; c <= TOKEN_CLASS_INVALID; c++) {
        types.push_back(token_class_name((::token_class)c));
    }
    return json{{"tokenTypes", std::move(types)}, {"tokenModifiers", json::array()}};
}

json semantic_tokens_full(const text_document* document, position_encoding encoding) {
    text_view text = text_document_view(document, encoding);
    position_cursor cursor = position_cursor_start(&text);
    source_tokens tokens = source_tokens_start(text.buf, text.size);
    std::vector<uint32_t> data;
    text_position previous = {0, 0};
    for (;;) {
        token t = source_token_next(&tokens);
        if (t.type == TOKEN_EOF) break;
        // No token holds a line end, so its two ends are on one line.
        text_position start = position_at(&cursor, (size_t)(t.start - text.buf), SIDE_START);
        text_position end = position_at(&cursor, (size_t)(t.end - text.buf), SIDE_END);
        uint32_t delta_line = start.line - previous.line;
        data.push_back(delta_line);
        data.push_back(delta_line ? start.character : start.character - previous.character);
        data.push_back(end.character - start.character);
        data.push_back(token_fact_of(t.type)->token_class);
        data.push_back(0);
        previous = start;
    }
    return json{{"data", data}};
}
