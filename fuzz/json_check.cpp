/*
 * Compares a JSON document with facts worked out afresh from the source: each token is lexed again
 * at its stated offset, and its line and column are counted again. Both document checks parse the
 * text, then walk it with one shared recount that moves only forward, so tokens must come in
 * source order. Places of statements and errors are recounted separately from the start of the
 * buffer.
 */
#include "json_check.h"

#include <string.h>
#include <nlohmann/json.hpp>

#include "ast_print.h"
#include "capture.h"
#include "lexer.h"
#include "recount.h"

// The bytes of a JSON string whose code points are the bytes' values.
static std::string json_bytes(const std::string& utf8) {
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); i++) {
        uint8_t c = (uint8_t)utf8[i];
        if (c < 0x80) {
            bytes += (char)c;
        } else {
            fuzz_check((c & 0xe0) == 0xc0 && i + 1 < utf8.size(), "code point above U+00FF");
            // The byte 0xe9 arrives as c3 a9: 3 << 6 is 0xc0, and the low six bits 0x29 make it
            // 0xe9 again. The check above keeps the read of the second byte inside the string.
            bytes += (char)(((c & 0x1f) << 6) | ((uint8_t)utf8[++i] & 0x3f));
        }
    }
    return bytes;
}

static void check_json_token(const nlohmann::json& t, const uint8_t* buf, int size, recount* r) {
    fuzz_check(t.is_object() && t["offset"].is_number_integer(), "token is no object");
    int offset = t["offset"].get<int>();
    // This has to hold before recount_to runs, which cannot go back and reads buf up to offset. An
    // offset equal to size is valid: TOKEN_EOF stands there.
    fuzz_check(offset >= r->offset && offset <= size, "offset %d after %d", offset, r->offset);
    recount_to(r, offset);
    fuzz_check(t["line"].get<int>() == r->line && t["column"].get<int>() == r->column,
               "offset %d at %d:%d, recount %d:%d", offset, t["line"].get<int>(),
               t["column"].get<int>(), r->line, r->column);
    lexer_state state = {buf, offset, size};
    token token = lexer_next_token(&state);
    // The lexer skips blanks first, so an offset that points at a blank gives a later start and
    // fails here.
    fuzz_check(token.start == buf + offset, "no token starts at %d", offset);
    fuzz_check(t["type"].get<std::string>() == token_type_str(token.type), "type at %d", offset);
    std::string text = json_bytes(t["str"].get<std::string>());
    fuzz_check(text.size() == (size_t)(token.end - token.start) &&
                   memcmp(text.data(), token.start, text.size()) == 0,
               "str at %d", offset);
}

static void check_json_place(const nlohmann::json& p, const uint8_t* buf, int size,
                             const char* what) {
    int offset = p["offset"].get<int>();
    fuzz_check(offset >= 0 && offset <= size, "%s at %d", what, offset);
    // A recount of its own, from offset 0, because a statement's end lies past tokens that the
    // caller's shared recount has yet to visit.
    recount r = {buf, 0, 1, 1};
    recount_to(&r, offset);
    fuzz_check(p["line"].get<int>() == r.line && p["column"].get<int>() == r.column,
               "%s at %d: %d:%d, recount %d:%d", what, offset, p["line"].get<int>(),
               p["column"].get<int>(), r.line, r.column);
}

// Checks a statement and returns the offset just after its last token.
static int check_json_statement(const nlohmann::json& s, const uint8_t* buf, int size, recount* r) {
    check_json_place(s, buf, size, "statement");
    check_json_place(s["end"], buf, size, "statement end");
    int offset = s["offset"].get<int>();
    lexer_state state = {buf, offset, size};
    token first = lexer_next_token(&state);
    const nlohmann::json& expression = s["expression"];
    check_json_token(expression, buf, size, r);
    // The length is taken after decoding, since a byte from 0x80 up takes two in UTF-8. With
    // "return 12" at offset 0, the constant at 7 has 2 bytes, so the end is 9.
    int end = expression["offset"].get<int>() + (int)json_bytes(expression["str"]).size();
    if (s["type"] == "STATEMENT_IF_ELSE") {
        fuzz_check(first.type == TOKEN_IF && first.start == buf + offset, "no if at %d", offset);
        // The expression, this branch and the else are visited in source order, which the shared r
        // needs. The last branch present gives the end.
        end = check_json_statement(s["statement_if"], buf, size, r);
        if (!s["statement_else"].is_null())
            end = check_json_statement(s["statement_else"], buf, size, r);
    } else {
        fuzz_check(s["type"] == "STATEMENT_RETURN", "statement type");
        fuzz_check(first.type == TOKEN_RETURN && first.start == buf + offset, "no return at %d",
                   offset);
    }
    fuzz_check(s["end"]["offset"].get<int>() == end,
               "statement at %d ends at %d, its last token at %d", offset,
               s["end"]["offset"].get<int>(), end);
    return end;
}

static nlohmann::json parse_json(const char* text, size_t size) {
    // With exceptions off, bad input gives a discarded value instead of a throw.
    nlohmann::json document = nlohmann::json::parse(text, text + size, nullptr, false);
    fuzz_check(!document.is_discarded(), "not JSON: %.*s", (int)(size < 400 ? size : 400), text);
    return document;
}

void check_tree_document(const char* text, size_t length, const uint8_t* buf, int size, bool failed,
                         bool keep_going) {
    nlohmann::json document = parse_json(text, length);
    recount r = {buf, 0, 1, 1};
    int last_end = 0;
    for (const nlohmann::json& s : document["statements"])
        last_end = check_json_statement(s, buf, size, &r);
    fuzz_check(failed == !document["error"].is_null(), "error %s", failed ? "missing" : "present");
    const nlohmann::json& errors = document["errors"];
    fuzz_check(errors.is_array() && document["stopped"] == false, "errors and stopped");
    fuzz_check(failed == !errors.empty() && (keep_going || errors.size() <= 1),
               "%zu errors in the list", errors.size());
    if (!failed) return;
    fuzz_check(errors[0] == document["error"], "error is not the first of errors");
    // Below any valid offset, so a first error at 0 passes; after that, two errors at one offset
    // fail.
    int before = -1;
    for (const nlohmann::json& error : errors) {
        check_json_place(error, buf, size, "error");
        int offset = error["offset"].get<int>();
        fuzz_check(offset > before, "error at %d after %d", offset, before);
        before = offset;
        fuzz_check(error["note"].is_null() || error["note"].is_string(), "note");
    }
    // Here before holds the last error's offset. With keep_going, trees may follow an error, so
    // the order is required only without it.
    fuzz_check(keep_going || before >= last_end, "the error at %d before the trees' end %d", before,
               last_end);
}

void check_tokens_document(const char* text, size_t length, const uint8_t* buf, int size,
                           int status) {
    nlohmann::json document = parse_json(text, length);
    recount r = {buf, 0, 1, 1};
    bool any_invalid = false;
    for (const nlohmann::json& t : document["tokens"]) {
        check_json_token(t, buf, size, &r);
        // Tokens may go on after an invalid one, so the status is judged once the whole list is
        // read.
        any_invalid |= t["type"] == "TOKEN_INVALID";
    }
    fuzz_check(document["tokens"].back()["type"] == "TOKEN_EOF", "no TOKEN_EOF at the end");
    fuzz_check(status == (any_invalid ? 1 : 0), "status %d", status);
}
