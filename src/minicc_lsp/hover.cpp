/*
 * Builds the hover's plain text from up to three parts: the token, the if that an else belongs to,
 * and the statement around them. Token and statement are looked up separately, so either may be
 * missing, but not both. Ranges stay in bytes; lines and columns appear only in the wording.
 */
#include "hover.h"

#include <string>

#include "ast_print.h"
#include "document_edit.h"
#include "error_message.h"
#include "source_place.h"
#include "source_tokens.h"
#include "statement_at.h"
#include "token_facts.h"

static std::string place_text(int line, int column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The token and its place, counted from the reading before it.
static std::string token_text(const text_document* document, token t) {
    const uint8_t* buf = (const uint8_t*)document->text.data();
    int size = (int)document->text.size();
    char described[error_message_capacity];
    describe_token(t, buf, size, described, sizeof described);
    int at = (int)(t.start - buf);
    minicc_place from = text_document_resume(document, (size_t)at).place;
    // The last field is the offset where the line starts: a place at offset 20, column 5 gives 20
    // - 5 + 1 = 16, as columns count from 1.
    place_cursor cursor = {buf, from.offset, from.line, from.offset - from.column + 1};
    source_place place = place_cursor_advance(&cursor, at);
    return std::string(described) + " (" + token_type_str(t.type) + ") at " +
           place_text(place.line, place.column);
}

bool hover_at(const text_document* document, size_t offset, hover_text* hover) {
    const uint8_t* buf = (const uint8_t*)document->text.data();
    const minicc_document* parsed = document->parsed;
    token t;
    bool on_token = text_document_token_at(document, offset, &t);
    // On a token the lookup uses its first byte, so every cursor position on that token gives the
    // same statement.
    size_t at = on_token ? (size_t)(t.start - buf) : offset;
    int32_t index = statement_at(parsed, at);
    if (!on_token && index < 0) return false;
    std::string value;
    if (on_token) value = token_text(document, t);
    int32_t owner =
        on_token && t.type == TOKEN_ELSE ? if_statement_of_keyword(parsed, t.type, at) : -1;
    if (owner >= 0) {
        minicc_statement s = document_statement(parsed, (size_t)owner);
        value += std::string("\nbelongs to the '") + token_spelling(TOKEN_IF) + "' at " +
                 place_text(s.start.line, s.start.column);
    }
    // Stays zeroed when index is negative. The range below then comes from the token, as the case
    // with neither has already returned.
    minicc_statement s = {};
    if (index >= 0) {
        s = document_statement(parsed, (size_t)index);
        if (!value.empty()) value += "\nin ";
        value += statement_type_str((statement_type)s.type);
        value += " from " + place_text(s.start.line, s.start.column) + " to " +
                 place_text(s.end.line, s.end.column);
    }
    size_t start = on_token ? at : (size_t)s.start.offset;
    size_t end = on_token ? (size_t)(t.end - buf) : (size_t)s.end.offset;
    hover->text = std::move(value);
    hover->bytes = {start, end};
    return true;
}
