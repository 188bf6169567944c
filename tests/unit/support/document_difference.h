// The first difference between two documents, in words: their statements,
// errors (messages, notes, fixes, related places) and tokens, with every
// place. For the tests that check a document kept through changes against a
// full reading of the same text, both as a change leaves it (read through
// the gap) and settled (its public arrays).
#pragma once

#include <string.h>

#include <functional>
#include <string>

#include "document.h"
#include "document_edit.h"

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

inline std::string error_text(const minicc_error& e, const minicc_edit* fix, size_t fix_count,
                              const minicc_related* related, size_t related_count) {
    std::string text = "kind " + std::to_string(e.kind) + " at " + place_text(e.place) + "-" +
                       std::to_string(e.found_end) + " expected " + text_or_null(e.expected) +
                       " found " + text_or_null(e.found) + " message " + text_or_null(e.message) +
                       " note " + text_or_null(e.note);
    for (size_t k = 0; k < fix_count; k++) {
        text += " fix " + place_text(fix[k].start) + "-" + place_text(fix[k].end) + " " +
                text_or_null(fix[k].text);
    }
    for (size_t k = 0; k < related_count; k++) {
        text += " related " + place_text(related[k].place) + " " + text_or_null(related[k].message);
    }
    return text;
}

// Error i as the public record and calls show it.
inline std::string error_text(const minicc_document* d, size_t i) {
    size_t fix_count = 0, related_count = 0;
    const minicc_edit* fix = minicc_document_fix(d, i, &fix_count);
    const minicc_related* related = minicc_document_related(d, i, &related_count);
    return error_text(d->errors[i], fix, fix_count, related, related_count);
}

// Error i as it stands after a change, read through the gap.
inline std::string error_through_gap(const minicc_document* d, size_t i) {
    error_extras x;
    minicc_error e = document_error(d, i, &x);
    return error_text(e, x.edits, x.edit_count, x.related, x.related_count);
}

inline std::string token_text(const minicc_token& t) {
    return "type " + std::to_string(t.type) + " at " + place_text(t.start) + "-" +
           std::to_string(t.end);
}

inline std::string record_difference(const char* what, size_t i, const std::string& got,
                                     const std::string& want) {
    return std::string(what) + " " + std::to_string(i) + ": " + got + ", want " + want;
}

// The first of count records (named what) whose texts differ.
inline std::string records_difference(const char* what, size_t got_count, size_t want_count,
                                      const std::function<std::string(size_t)>& got,
                                      const std::function<std::string(size_t)>& want) {
    size_t n = got_count < want_count ? got_count : want_count;
    for (size_t i = 0; i < n; i++) {
        std::string g = got(i), w = want(i);
        if (g != w) return record_difference(what, i, g, w);
    }
    if (got_count != want_count) {
        return std::to_string(got_count) + " " + what + "s, want " + std::to_string(want_count);
    }
    return "";
}

inline std::string tokens_difference(minicc_document* got, minicc_document* want) {
    size_t got_count = 0, want_count = 0;
    const minicc_token* got_tokens = minicc_document_tokens(got, &got_count);
    const minicc_token* want_tokens = minicc_document_tokens(want, &want_count);
    return records_difference(
        "token", got_count, want_count, [&](size_t i) { return token_text(got_tokens[i]); },
        [&](size_t i) { return token_text(want_tokens[i]); });
}

// "" when got and want hold the same. got is read through the gap, as a
// change left it, or, with through_gap false, settled or read in full.
inline std::string document_difference(minicc_document* got, minicc_document* want,
                                       bool through_gap = false) {
    if (!got || !want) return got == want ? "" : "a document is missing";
    std::string difference = records_difference(
        "statement", got->statement_count, want->statement_count,
        [&](size_t i) {
            return statement_text(through_gap ? document_statement(got, i) : got->statements[i]);
        },
        [&](size_t i) { return statement_text(want->statements[i]); });
    if (difference.empty()) {
        difference = records_difference(
            "error", got->error_count, want->error_count,
            [&](size_t i) { return through_gap ? error_through_gap(got, i) : error_text(got, i); },
            [&](size_t i) { return error_text(want, i); });
    }
    return difference.empty() ? tokens_difference(got, want) : difference;
}
