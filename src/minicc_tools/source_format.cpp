#include "source_format.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

constexpr int32_t indent_width = 4;

// The text is written twice over the same walk: first only counted, then
// into a buffer of exactly that size, so nothing is copied on the way. The
// count is 64-bit: deep nesting multiplies a source's size, and on a 32-bit
// host the text may not fit the address space.
struct format_output {
    char* text;  // null while counting
    uint64_t length;
};

static void put(format_output* out, const char* bytes, size_t n) {
    if (out->text) memcpy(out->text + out->length, bytes, n);
    out->length += n;
}

static void put_blanks(format_output* out, int32_t level) {
    uint64_t n = (uint64_t)level * indent_width;
    if (out->text) memset(out->text + out->length, ' ', n);
    out->length += n;
}

static void put_constant(format_output* out, const uint8_t* buf, const minicc_statement* s) {
    put(out, (const char*)buf + s->constant.offset, (size_t)(s->constant_end - s->constant.offset));
}

static int32_t count_line_feeds(const uint8_t* buf, int32_t start, int32_t end) {
    int32_t n = 0;
    for (int32_t i = start; i < end; i++) n += buf[i] == '\n';
    return n;
}

// Whether the statements are a tree over buf that this walk may follow:
// each parent earlier in the array, each place inside the source. A document
// made from other bytes than buf is refused rather than read out of bounds.
static bool document_fits(const minicc_document* doc, size_t size) {
    for (size_t i = 0; i < doc->statement_count; i++) {
        const minicc_statement* s = &doc->statements[i];
        if (s->parent < -1 || s->parent >= (int64_t)i) return false;
        if (s->start.offset < 0 || s->start.offset > s->end.offset || (size_t)s->end.offset > size)
            return false;
        if (s->constant.offset < s->start.offset || s->constant.offset > s->constant_end ||
            s->constant_end > s->end.offset)
            return false;
        if (s->type != MINICC_STATEMENT_RETURN && s->type != MINICC_STATEMENT_IF_ELSE) return false;
    }
    return true;
}

// The statements come in file order, each after its parent, which is the
// order of their lines: one pass writes them, with each one's level kept for
// its children.
static void write_layout(const minicc_document* doc, const uint8_t* buf, int32_t* levels,
                         format_output* out) {
    int32_t previous_end = -1;  // the end of the last top-level statement
    for (size_t i = 0; i < doc->statement_count; i++) {
        const minicc_statement* s = &doc->statements[i];
        int32_t level = 0;
        bool after_else = false;  // `else if` shares the else's line
        if (s->parent < 0) {
            if (previous_end >= 0 && count_line_feeds(buf, previous_end, s->start.offset) >= 2)
                put(out, "\n", 1);
            previous_end = s->end.offset;
        } else {
            const minicc_statement* parent = &doc->statements[s->parent];
            int32_t parent_level = levels[s->parent];
            level = parent_level + 1;
            if (parent->statement_else == (int32_t)i) {
                if (s->type == MINICC_STATEMENT_IF_ELSE) {
                    level = parent_level;
                    after_else = true;
                } else {
                    put_blanks(out, parent_level);
                    put(out, "else\n", 5);
                }
            }
        }
        levels[i] = level;
        put_blanks(out, level);
        if (after_else) put(out, "else ", 5);
        if (s->type == MINICC_STATEMENT_IF_ELSE) {
            put(out, "if (", 4);
            put_constant(out, buf, s);
            put(out, ")\n", 2);
        } else {
            put(out, "return ", 7);
            put_constant(out, buf, s);
            put(out, "\n", 1);
        }
    }
}

bool format_document(const minicc_document* doc, const uint8_t* buf, size_t size, char** text,
                     size_t* length) {
    if (!doc || doc->error_count > 0 || !document_fits(doc, size)) return false;
    size_t count = doc->statement_count;
    int32_t* levels = (int32_t*)malloc(count ? count * sizeof(int32_t) : 1);
    if (!levels) return false;

    format_output out = {nullptr, 0};
    write_layout(doc, buf, levels, &out);
    if (out.length >= SIZE_MAX) {
        free(levels);
        return false;
    }
    out.text = (char*)malloc((size_t)out.length + 1);
    if (!out.text) {
        free(levels);
        return false;
    }
    out.length = 0;
    write_layout(doc, buf, levels, &out);
    free(levels);
    out.text[out.length] = '\0';
    *text = out.text;
    *length = (size_t)out.length;
    return true;
}

void format_source(const uint8_t* buf, size_t size, formatted_source* result) {
    memset(result, 0, sizeof *result);
    result->status = FORMAT_NO_MEMORY;
    minicc_document* doc = minicc_parse_document(buf, size);
    if (!doc) return;
    if (doc->error_count > 0) {
        const minicc_error* first = &doc->errors[0];
        result->status = FORMAT_HAS_ERRORS;
        result->error_count = doc->error_count;
        result->error_place = first->place;
        result->error_end = first->found_end;
        result->error_note = first->note;
        snprintf(result->error_message, sizeof result->error_message, "%s", first->message);
    } else if (format_document(doc, buf, size, &result->text, &result->length)) {
        result->status = FORMAT_DONE;
    }
    minicc_document_free(doc);
}
