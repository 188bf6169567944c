#include "format_edits.h"

#include <stdlib.h>

#include <algorithm>

#include "range_json.h"
#include "source_format.h"

// One edit over the bytes between the common start and the common end of the
// two texts, so that the client keeps its marks and cursor outside it.
json replacement_edits(const text_document* document, position_encoding encoding, size_t start,
                       size_t end, const char* formatted, size_t length) {
    const char* text = document->text.data() + start;
    size_t size = end - start;
    size_t prefix = 0;
    while (prefix < size && prefix < length && text[prefix] == formatted[prefix]) prefix++;
    size_t suffix = 0;
    while (suffix < size - prefix && suffix < length - prefix &&
           text[size - 1 - suffix] == formatted[length - 1 - suffix]) {
        suffix++;
    }
    // Cut between characters: a UTF-8 continuation byte goes with the
    // bytes before it.
    while (prefix > 0 && prefix < size && ((uint8_t)text[prefix] & 0xc0) == 0x80) prefix--;
    while (suffix > 0 && ((uint8_t)text[size - suffix] & 0xc0) == 0x80) suffix--;
    json edits = json::array();
    if (prefix == size && prefix == length) return edits;
    text_view view = text_document_view(document, encoding);
    std::string replacement(formatted + prefix, length - prefix - suffix);
    edits.push_back(json{{"range", range_json(&view, start + prefix, end - suffix)},
                         {"newText", std::move(replacement)}});
    return edits;
}

static bool refused_by_error(const minicc_error* e, format_refusal* refusal) {
    refusal->message = e->message;
    refusal->has_place = true;
    refusal->place = e->place;
    return false;
}

static bool out_of_memory(format_refusal* refusal) {
    refusal->message = "out of memory";
    refusal->has_place = false;
    refusal->place = {0, 0, 0};
    return false;
}

// The layout of bytes [start, end), which hold whole statements; false
// with *refusal set if there is none.
static bool layout_of(const text_document* document, size_t start, size_t end,
                      formatted_source* formatted, format_refusal* refusal) {
    format_source((const uint8_t*)document->text.data() + start, end - start, formatted);
    if (formatted->status == FORMAT_DONE) return true;
    if (formatted->status != FORMAT_HAS_ERRORS) return out_of_memory(refusal);
    refusal->message = formatted->error_message;
    refusal->has_place = true;
    refusal->place = formatted->error_place;
    return false;
}

bool format_edits(const text_document* document, position_encoding encoding, json* edits,
                  format_refusal* refusal) {
    const minicc_document* parsed = document->parsed;
    if (!parsed) return out_of_memory(refusal);
    if (parsed->error_count > 0) return refused_by_error(&parsed->errors[0], refusal);
    formatted_source formatted;
    if (!layout_of(document, 0, document->text.size(), &formatted, refusal)) return false;
    *edits = replacement_edits(document, encoding, 0, document->text.size(), formatted.text,
                               formatted.length);
    free(formatted.text);
    return true;
}

bool range_format_edits(const text_document* document, position_encoding encoding, size_t start,
                        size_t end, json* edits, format_refusal* refusal) {
    const minicc_document* parsed = document->parsed;
    if (!parsed) return out_of_memory(refusal);
    // The top-level statements touched, first and last.
    int32_t first = -1, last = -1;
    for (size_t i = 0; i < parsed->statement_count; i++) {
        const minicc_statement* s = &parsed->statements[i];
        if (s->parent >= 0) continue;
        if ((size_t)s->start.offset > end) break;
        if ((size_t)s->end.offset < start) continue;
        if (first < 0) first = (int32_t)i;
        last = (int32_t)i;
    }
    size_t from = start, to = end;
    if (first >= 0) {
        from = std::min(from, (size_t)parsed->statements[first].start.offset);
        to = std::max(to, (size_t)parsed->statements[last].end.offset);
    }
    // A broken statement there would be laid out as if it were not: it
    // refuses. Its bytes run from just after what was read before it (a
    // good statement or the error before) to the end of its error's token.
    size_t before = 0, next_statement = 0;
    for (size_t i = 0; i < parsed->error_count; i++) {
        const minicc_error* e = &parsed->errors[i];
        for (; next_statement < parsed->statement_count; next_statement++) {
            const minicc_statement* s = &parsed->statements[next_statement];
            if (s->end.offset > e->place.offset) break;
            if (s->parent < 0) before = std::max(before, (size_t)s->end.offset);
        }
        if (before >= to) break;
        if ((size_t)e->found_end >= from) return refused_by_error(e, refusal);
        before = std::max(before, (size_t)e->found_end);
    }
    *edits = json::array();
    if (first < 0) return true;
    size_t span_start = (size_t)parsed->statements[first].start.offset;
    size_t span_end = (size_t)parsed->statements[last].end.offset;
    formatted_source formatted;
    if (!layout_of(document, span_start, span_end, &formatted, refusal)) return false;
    // The layout ends with a line end; the text after the last statement
    // stays as it is.
    size_t length = formatted.length;
    if (length > 0 && formatted.text[length - 1] == '\n') length--;
    *edits = replacement_edits(document, encoding, span_start, span_end, formatted.text, length);
    free(formatted.text);
    return true;
}
