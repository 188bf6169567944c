#include "semantic_tokens.h"

#include <vector>

#include "source_tokens.h"

// The legend's types, in the order of their indices.
enum semantic_type : uint32_t {
    SEMANTIC_KEYWORD = 0,
    SEMANTIC_NUMBER = 1,
    SEMANTIC_VARIABLE = 2,
    SEMANTIC_OPERATOR = 3,
    SEMANTIC_INVALID = 4,
};

json semantic_tokens_legend() {
    return json{{"tokenTypes", {"keyword", "number", "variable", "operator", "invalid"}},
                {"tokenModifiers", json::array()}};
}

static semantic_type semantic_type_of(token_type type) {
    switch (type) {
    case TOKEN_INT:
    case TOKEN_VOID:
    case TOKEN_RETURN:
    case TOKEN_IF:
    case TOKEN_ELSE: return SEMANTIC_KEYWORD;
    case TOKEN_CONSTANT: return SEMANTIC_NUMBER;
    case TOKEN_IDENTIFIER: return SEMANTIC_VARIABLE;
    case TOKEN_LPAREN:
    case TOKEN_RPAREN:
    case TOKEN_LBRACE:
    case TOKEN_RBRACE:
    case TOKEN_SEMICOLON: return SEMANTIC_OPERATOR;
    case TOKEN_INVALID:
    case TOKEN_EOF: break;
    }
    return SEMANTIC_INVALID;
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
        data.push_back(semantic_type_of(t.type));
        data.push_back(0);
        previous = start;
    }
    return json{{"data", data}};
}
