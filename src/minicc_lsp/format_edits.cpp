#include "format_edits.h"

#include <algorithm>

#include "document_edit.h"

// One edit over the bytes between the common start and the common end of the
// two texts, so that the client keeps its marks and cursor outside it.
bool replacement_edit(const text_document* document, size_t start, size_t end,
                      const char* replacement, size_t length, text_edit* edit) {
    const char* text = document->text.data() + start;
    size_t size = end - start;
    size_t prefix = 0;
    while (prefix < size && prefix < length && text[prefix] == replacement[prefix]) prefix++;
    size_t suffix = 0;
    while (suffix < size - prefix && suffix < length - prefix &&
           text[size - 1 - suffix] == replacement[length - 1 - suffix]) {
        suffix++;
    }
    // Cut between characters: a UTF-8 continuation byte goes with the
    // bytes before it.
    while (prefix > 0 && prefix < size && ((uint8_t)text[prefix] & 0xc0) == 0x80) prefix--;
    while (suffix > 0 && ((uint8_t)text[size - suffix] & 0xc0) == 0x80) suffix--;
    if (prefix == size && prefix == length) return false;
    *edit = {{start + prefix, end - suffix}, replacement + prefix, length - prefix - suffix};
    return true;
}

static format_result refused_at(const char* message, minicc_place place) {
    return {true, {message, true, place}, 0, {}, {}};
}

static format_result out_of_memory() {
    return {true, {"out of memory", false, {0, 0, 0}}, 0, {}, {}};
}

// The first run of the layout of bytes [start, end), which hold whole
// statements: whether there is an edit, or why there is none. The edit is
// the one that replacement_edit gives for the whole layout, built without
// holding the layout: a source without errors is ASCII (a byte from 0x80 up
// is an invalid token), and so is its layout, so no edit's end falls inside
// a character.
static format_result layout_of(const text_document* document, size_t start, size_t end,
                               bool drop_last_line_end) {
    formatted_source formatted;
    layout_difference difference;
    measure_source_change((const uint8_t*)document->text.data() + start, end - start,
                          drop_last_line_end, &formatted, &difference);
    if (formatted.status == FORMAT_HAS_ERRORS) {
        return refused_at(formatted.error_message, formatted.error_place);
    }
    if (formatted.status != FORMAT_DONE) return out_of_memory();
    return {false, {}, difference.none ? 0u : 1u, {start, end}, difference};
}

size_t format_edit_capacity(const format_result* result) {
    return change_text_capacity(&result->difference);
}

bool format_edit_into(const text_document* document, const format_result* result, char* into,
                      text_edit* edit) {
    size_t start = result->span.start;
    size_t length;
    source_change change;
    format_status status =
        write_source_change((const uint8_t*)document->text.data() + start, result->span.end - start,
                            &result->difference, into, &length, &change);
    if (status != FORMAT_DONE) return false;
    *edit = {{start + change.start, start + change.end}, into, length};
    return true;
}

format_result format_edits(const text_document* document) {
    const minicc_document* parsed = document->parsed;
    if (!parsed) return out_of_memory();
    if (parsed->error_count > 0) {
        minicc_error first = document_error(parsed, 0, nullptr);
        return refused_at(first.message, first.place);
    }
    return layout_of(document, 0, document->text.size(), false);
}

format_result range_format_edits(const text_document* document, size_t start, size_t end) {
    const minicc_document* parsed = document->parsed;
    if (!parsed) return out_of_memory();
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
        if ((size_t)e->found_end >= from) return refused_at(e->message, e->place);
        before = std::max(before, (size_t)e->found_end);
    }
    if (first < 0) return {false, {}, 0, {}, {}};
    size_t span_start = (size_t)parsed->statements[first].start.offset;
    size_t span_end = (size_t)parsed->statements[last].end.offset;
    // The layout ends with a line end; the text after the last statement
    // stays as it is.
    return layout_of(document, span_start, span_end, true);
}
