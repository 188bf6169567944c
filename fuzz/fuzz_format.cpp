// The formatter over arbitrary bytes. A source with errors has no layout and
// must be refused; any other must format, and its text must hold the same
// tokens (types and texts) and the same trees as the source, and format to
// itself again.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "document.h"
#include "lexer.h"
#include "source_format.h"

static void check(bool condition) {
    if (!condition) abort();
}

// The same tokens in both texts, up to and with TOKEN_EOF.
static void check_same_tokens(const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size) {
    lexer_state la = {a, 0, (int)a_size};
    lexer_state lb = {b, 0, (int)b_size};
    for (;;) {
        token ta = lexer_next_token(&la);
        token tb = lexer_next_token(&lb);
        check(ta.type == tb.type);
        check(ta.end - ta.start == tb.end - tb.start);
        check(memcmp(ta.start, tb.start, (size_t)(ta.end - ta.start)) == 0);
        if (ta.type == TOKEN_EOF) return;
    }
}

static bool same_constant(const minicc_statement* a, const uint8_t* a_buf,
                          const minicc_statement* b, const uint8_t* b_buf) {
    int32_t n = a->constant_end - a->constant.offset;
    return n == b->constant_end - b->constant.offset &&
           memcmp(a_buf + a->constant.offset, b_buf + b->constant.offset, (size_t)n) == 0;
}

// The same statements, linked the same way, with the same constants.
static void check_same_trees(const minicc_document* a, const uint8_t* a_buf,
                             const minicc_document* b, const uint8_t* b_buf) {
    check(a->statement_count == b->statement_count);
    for (size_t i = 0; i < a->statement_count; i++) {
        const minicc_statement* sa = &a->statements[i];
        const minicc_statement* sb = &b->statements[i];
        check(sa->type == sb->type && sa->parent == sb->parent);
        check(sa->statement_if == sb->statement_if && sa->statement_else == sb->statement_else);
        check(same_constant(sa, a_buf, sb, b_buf));
    }
}

// The layout of text, which must be one: the text is its own layout.
static void check_formats_to_itself(const char* text, size_t length) {
    formatted_source again;
    format_source((const uint8_t*)text, length, &again);
    check(again.status == FORMAT_DONE);
    check(again.length == length && memcmp(again.text, text, length) == 0);
    free(again.text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    minicc_document* doc = minicc_parse_document(data, size);
    check(doc != nullptr);
    formatted_source result;
    format_source(data, size, &result);
    if (doc->error_count > 0) {
        // Refused, with the document's first error.
        check(result.status == FORMAT_HAS_ERRORS && result.text == nullptr);
        check(result.error_count == doc->error_count);
        check(result.error_place.offset == doc->errors[0].place.offset);
        check(strcmp(result.error_message, doc->errors[0].message) == 0);
        minicc_document_free(doc);
        return 0;
    }
    check(result.status == FORMAT_DONE);
    const char* text = result.text;
    size_t length = result.length;
    check(text[length] == '\0');
    check(length == 0 || (text[length - 1] == '\n' && (length == 1 || text[length - 2] != '\n')));
    check(memchr(text, '\r', length) == nullptr && memchr(text, '\t', length) == nullptr);
    check(strstr(text, " \n") == nullptr && strstr(text, "\n\n\n") == nullptr);
    check_same_tokens(data, size, (const uint8_t*)text, length);

    // The document's own route gives the same text.
    char* from_document = nullptr;
    size_t document_length = 0;
    check(format_document(doc, data, size, &from_document, &document_length));
    check(document_length == length && memcmp(from_document, text, length) == 0);
    free(from_document);

    minicc_document* again = minicc_parse_document((const uint8_t*)text, length);
    check(again != nullptr && again->error_count == 0);
    check_same_trees(doc, data, again, (const uint8_t*)text);
    minicc_document_free(again);
    check_formats_to_itself(text, length);

    free(result.text);
    minicc_document_free(doc);
    return 0;
}
