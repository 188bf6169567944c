#include "diagnostics.h"

#include <string>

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

std::string error_code_href(const char* code) {
    // Made once: a thousand diagnostics each carry it.
    static const std::string page = file_uri(MINICC_ERRORS_PAGE);
    return page + "#" + code;
}

size_t diagnostic_count(const text_document* document) {
    const minicc_document* parsed = document->parsed;
    if (!parsed) return 1;
    return parsed->error_count > diagnostics_limit ? diagnostics_limit + 1 : parsed->error_count;
}

diagnostic_record diagnostic_of(const text_document* document, size_t index) {
    const minicc_document* parsed = document->parsed;
    if (!parsed) {
        return {{0, 0}, "minicc-lsp ran out of memory reading this text", nullptr, nullptr, 0, {}};
    }
    error_extras extras;
    minicc_error e = document_error(parsed, index, &extras);
    byte_range bytes = {(size_t)e.place.offset, (size_t)e.found_end};
    // The editor shows the count; the message says why the list ends.
    if (index == diagnostics_limit) return {bytes, "too many errors", nullptr, nullptr, 0, {}};
    return {bytes, e.message, e.note, error_code(e.kind), index, extras};
}

std::string diagnostic_message(const minicc_error* error) {
    std::string message = error->message;
    if (error->note) message.append("\n").append(error->note);
    return message;
}

byte_range related_token(const text_document* document, const minicc_related* related) {
    const uint8_t* buf = (const uint8_t*)document->text.data();
    size_t start = (size_t)related->place.offset;
    // A related place starts a token: lexed from there alone, not from
    // the start of the text, which a thousand errors would each repeat.
    source_tokens from = source_tokens_start(buf, document->text.size());
    from.lexer.offset = (int)start;
    token t = source_token_next(&from);
    return {start, t.type == TOKEN_EOF ? start : (size_t)(t.end - buf)};
}
