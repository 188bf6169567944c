// The first difference between two documents, in words: their statements,
// errors (messages, notes, fixes, related places) and tokens, with every
// place. For the tests that check a document kept through changes against a
// full reading of the same text.
#pragma once

#include <string.h>

#include <string>

#include "document.h"

inline std::string place_text(const minicc_place& p) {
    return std::to_string(p.offset) + "@" + std::to_string(p.line) + ":" + std::to_string(p.column);
}

inline std::string statement_text(const minicc_statement& s) {
    return "type " + std::to_string(s.type) + " parent " + std::to_string(s.parent) + " start " +
           place_text(s.start) + " end " + place_text(s.end) + " constant " +
           place_text(s.constant) + "-" + std::to_string(s.constant_end) + " then " +
           std::to_string(s.statement_if) + " else " + std::to_string(s.statement_else) + " at " +
           std::to_string(s.else_offset);
}

inline std::string text_or_null(const char* text) {
    return text ? "'" + std::string(text) + "'" : "null";
}

inline std::string error_text(const minicc_document* d, size_t i) {
    const minicc_error& e = d->errors[i];
    std::string text = "kind " + std::to_string(e.kind) + " at " + place_text(e.place) + "-" +
                       std::to_string(e.found_end) + " expected " + text_or_null(e.expected) +
                       " found " + text_or_null(e.found) + " message " + text_or_null(e.message) +
                       " note " + text_or_null(e.note);
    size_t count = 0;
    const minicc_edit* fix = minicc_document_fix(d, i, &count);
    for (size_t k = 0; k < count; k++) {
        text += " fix " + place_text(fix[k].start) + "-" + place_text(fix[k].end) + " " +
                text_or_null(fix[k].text);
    }
    const minicc_related* related = minicc_document_related(d, i, &count);
    for (size_t k = 0; k < count; k++) {
        text += " related " + place_text(related[k].place) + " " + text_or_null(related[k].message);
    }
    return text;
}

inline std::string token_text(const minicc_token& t) {
    return "type " + std::to_string(t.type) + " at " + place_text(t.start) + "-" +
           std::to_string(t.end);
}

// "" when got and want hold the same.
inline std::string document_difference(minicc_document* got, minicc_document* want) {
    if (!got || !want) return got == want ? "" : "a document is missing";
    size_t n =
        got->statement_count < want->statement_count ? got->statement_count : want->statement_count;
    for (size_t i = 0; i < n; i++) {
        std::string g = statement_text(got->statements[i]), w = statement_text(want->statements[i]);
        if (g != w) return "statement " + std::to_string(i) + ": " + g + ", want " + w;
    }
    if (got->statement_count != want->statement_count) {
        return std::to_string(got->statement_count) + " statements, want " +
               std::to_string(want->statement_count);
    }
    n = got->error_count < want->error_count ? got->error_count : want->error_count;
    for (size_t i = 0; i < n; i++) {
        std::string g = error_text(got, i), w = error_text(want, i);
        if (g != w) return "error " + std::to_string(i) + ": " + g + ", want " + w;
    }
    if (got->error_count != want->error_count) {
        return std::to_string(got->error_count) + " errors, want " +
               std::to_string(want->error_count);
    }
    size_t got_count = 0, want_count = 0;
    const minicc_token* got_tokens = minicc_document_tokens(got, &got_count);
    const minicc_token* want_tokens = minicc_document_tokens(want, &want_count);
    if (got_count != want_count) {
        return std::to_string(got_count) + " tokens, want " + std::to_string(want_count);
    }
    for (size_t i = 0; i < got_count; i++) {
        std::string g = token_text(got_tokens[i]), w = token_text(want_tokens[i]);
        if (g != w) return "token " + std::to_string(i) + ": " + g + ", want " + w;
    }
    return "";
}
