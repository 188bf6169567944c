#include "diagnostics.h"

#include <string>

#include "range_json.h"
#include "source_tokens.h"

// The installed page of the codes, set by CMake from the install prefix.
#ifndef MINICC_ERRORS_PAGE
#define MINICC_ERRORS_PAGE "/usr/local/share/doc/minicc/errors.html"
#endif

const char* error_code(uint32_t kind) {
    switch (kind) {
    case MINICC_ERROR_EXPECTED_STATEMENT: return "expected-statement";
    case MINICC_ERROR_EXPECTED_TOKEN: return "expected-token";
    case MINICC_ERROR_NESTING: return "nesting";
    case MINICC_ERROR_TREE_STORE: return "tree-store";
    default: return "error";
    }
}

// A path as a file: URI: the bytes that may stand in a URI's path as they
// are, every other one percent-encoded.
static std::string file_uri(const char* path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char* p = path; *p; p++) {
        uint8_t c = (uint8_t)*p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '.' || c == '_' || c == '~' || c == '+';
        if (plain) {
            uri += (char)c;
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::string error_code_href(const char* code) { return file_uri(MINICC_ERRORS_PAGE) + "#" + code; }

static json diagnostic(json range, std::string message) {
    return json{{"range", std::move(range)},
                {"severity", 1},
                {"source", "minicc"},
                {"message", std::move(message)}};
}

// The related places, each over its token; they come before the error, so
// their positions are counted from their lines' starts.
static json related_information(const text_document* document, const text_view* text,
                                size_t index) {
    size_t count = 0;
    const minicc_related* related = minicc_document_related(document->parsed, index, &count);
    json list = json::array();
    for (size_t i = 0; i < count; i++) {
        size_t start = (size_t)related[i].place.offset;
        // A related place starts a token: lexed from there alone, not from
        // the start of the text, which a thousand errors would each repeat.
        source_tokens from = {lexer_state{text->buf, (int)start, (int)text->size}};
        token t = source_token_next(&from);
        size_t end = t.type == TOKEN_EOF ? start : (size_t)(t.end - text->buf);
        json location = {{"uri", document->uri}, {"range", range_json(text, start, end)}};
        list.push_back(json{{"location", std::move(location)}, {"message", related[i].message}});
    }
    return list;
}

static json full_diagnostic(const text_document* document, const text_view* text, json range,
                            size_t index) {
    const minicc_error* e = &document->parsed->errors[index];
    std::string message = e->message;
    if (e->note) message.append("\n").append(e->note);
    json d = diagnostic(std::move(range), std::move(message));
    const char* code = error_code(e->kind);
    d["code"] = code;
    d["codeDescription"] = {{"href", error_code_href(code)}};
    json related = related_information(document, text, index);
    if (!related.empty()) d["relatedInformation"] = std::move(related);
    return d;
}

json error_diagnostic(const text_document* document, const text_view* text, size_t index) {
    const minicc_error* e = &document->parsed->errors[index];
    return full_diagnostic(document, text,
                           range_json(text, (size_t)e->place.offset, (size_t)e->found_end), index);
}

json diagnostics_params(const text_document* document, position_encoding encoding) {
    text_view text = text_document_view(document, encoding);
    position_cursor cursor = position_cursor_start(&text);
    json list = json::array();
    const minicc_document* parsed = document->parsed;
    if (!parsed) {
        list.push_back(diagnostic(range_json(&cursor, 0, 0),
                                  "minicc-lsp ran out of memory reading this text"));
    } else {
        for (size_t i = 0; i < parsed->error_count; i++) {
            const minicc_error* e = &parsed->errors[i];
            size_t start = (size_t)e->place.offset, end = (size_t)e->found_end;
            if (i == diagnostics_limit) {
                // The editor shows the count; the message says why the list ends.
                list.push_back(diagnostic(range_json(&cursor, start, end), "too many errors"));
                break;
            }
            list.push_back(full_diagnostic(document, &text, range_json(&cursor, start, end), i));
        }
    }
    json params = {{"uri", document->uri}, {"version", document->version}};
    params["diagnostics"] = std::move(list);
    return params;
}

json diagnostics_cleared(const std::string& uri) {
    return json{{"uri", uri}, {"diagnostics", json::array()}};
}
