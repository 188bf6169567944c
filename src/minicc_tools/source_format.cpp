#include "source_format.h"

#include <stdlib.h>
#include <string.h>

#include "source_place.h"
#include "statement_reader.h"

constexpr int indent_width = 4;

// What the writer does with the layout as it comes. Beside the whole text,
// a layout's difference from its source is found in two runs that keep
// nothing else: one measures the layout and finds where it first differs,
// the next keeps the bytes from there to the last difference.
enum output_kind : uint32_t {
    OUTPUT_WHOLE = 0,    // keeps every byte
    OUTPUT_MEASURE = 1,  // keeps none: counts them, finds the first difference
    OUTPUT_CHANGE = 2,   // keeps those from the first difference to the last
};

// The layout as it comes; failed once memory has run out, after which
// nothing more is kept.
struct format_output {
    output_kind kind;
    // The bytes kept, length of them: OUTPUT_WHOLE's from malloc, grown as
    // needed; OUTPUT_CHANGE's the caller's, of a fixed capacity.
    char* text;
    size_t length;
    size_t capacity;
    bool failed;
    size_t position;  // bytes laid out so far
    // OUTPUT_MEASURE and OUTPUT_CHANGE: the source compared with.
    const uint8_t* source;
    size_t source_size;
    // OUTPUT_MEASURE: found so far, or SIZE_MAX; OUTPUT_CHANGE: given.
    size_t first_difference;
    // OUTPUT_CHANGE: from the measure; bytes from layout_length on are
    // dropped. From compare_from on, the layout's bytes are compared with
    // the source's from the end, at the source's shifted by the lengths'
    // difference; those before it cannot be in the common end. A run of
    // equal bytes is held back (equal_from, or SIZE_MAX), as it may be that
    // common end, and copied from the source if a difference follows it.
    size_t layout_length;
    size_t compare_from;
    size_t equal_from;
};

// Room for n bytes more and the NUL after them; false once memory has run
// out.
static bool reserve(format_output* out, size_t n) {
    if (out->failed) return false;
    if (n < out->capacity - out->length) return true;
    if (out->kind != OUTPUT_WHOLE) {  // the room given is all there is
        out->failed = true;
        return false;
    }
    size_t wanted = out->capacity ? out->capacity : 4096;
    while (wanted - out->length <= n && wanted <= SIZE_MAX / 2) wanted *= 2;
    char* grown = wanted - out->length > n ? (char*)realloc(out->text, wanted) : nullptr;
    if (!grown) {
        out->failed = true;
        return false;
    }
    out->text = grown;
    out->capacity = wanted;
    return true;
}

static void keep(format_output* out, const void* bytes, size_t n) {
    if (!reserve(out, n)) return;
    memcpy(out->text + out->length, bytes, n);
    out->length += n;
}

static void measure(format_output* out, const char* bytes, size_t n) {
    if (out->first_difference != SIZE_MAX) return;
    for (size_t k = 0; k < n; k++) {
        size_t i = out->position + k;
        if (i >= out->source_size || out->source[i] != (uint8_t)bytes[k]) {
            out->first_difference = i;
            return;
        }
    }
}

// Keeps the bytes that differ, and copies an equal run from the source once
// a difference after it shows that it is not the common end; each run is
// kept whole, not byte by byte.
static void keep_changed(format_output* out, const char* bytes, size_t n) {
    size_t shift = out->source_size - out->layout_length;  // modulo 2^64
    size_t begin = out->position > out->first_difference ? out->position : out->first_difference;
    size_t stop = out->position + n < out->layout_length ? out->position + n : out->layout_length;
    if (begin >= stop) return;
    size_t differing_from = begin;  // if no equal run is held back
    for (size_t i = begin; i < stop; i++) {
        uint8_t byte = (uint8_t)bytes[i - out->position];
        bool equal = i >= out->compare_from && out->source[i + shift] == byte;
        if (equal && out->equal_from == SIZE_MAX) {
            keep(out, bytes + (differing_from - out->position), i - differing_from);
            out->equal_from = i;
        } else if (!equal && out->equal_from != SIZE_MAX) {
            // The index first: the shift alone may wrap, the sum may not.
            keep(out, out->source + (out->equal_from + shift), i - out->equal_from);
            out->equal_from = SIZE_MAX;
            differing_from = i;
        }
    }
    if (out->equal_from == SIZE_MAX) {
        keep(out, bytes + (differing_from - out->position), stop - differing_from);
    }
}

static void put(format_output* out, const char* bytes, size_t n) {
    switch (out->kind) {
    case OUTPUT_WHOLE: keep(out, bytes, n); break;
    case OUTPUT_MEASURE: measure(out, bytes, n); break;
    case OUTPUT_CHANGE: keep_changed(out, bytes, n); break;
    }
    out->position += n;
}

static void put_text(format_output* out, const char* text) { put(out, text, strlen(text)); }

static void put_blanks(format_output* out, int level) {
    static const char blanks[] = "                                ";
    size_t n = (size_t)level * indent_width;
    for (size_t chunk; n > 0; n -= chunk) {
        chunk = n < sizeof blanks - 1 ? n : sizeof blanks - 1;
        put(out, blanks, chunk);
    }
}

// The places of one statement, as the reading kept them, each before those
// inside it.
struct statement_places {
    const uint8_t* buf;
    const statement_place* next;
};

// A constant's token as written.
static void put_constant(format_output* out, const uint8_t* buf, const statement_place* place) {
    put(out, (const char*)buf + place->constant_start,
        (size_t)(place->constant_end - place->constant_start));
}

static void write_statement(format_output* out, statement_places* places, int level);

// The `if` line, its branch a level deeper, and its `else`: an `else if`
// shares a line and stays at this level, so a chain of them does not drift.
static void write_if(format_output* out, statement_places* places, int level) {
    const statement_place* place = places->next++;
    put_text(out, "if (");
    put_constant(out, places->buf, place);
    put_text(out, ")\n");
    write_statement(out, places, level + 1);
    if (place->else_offset < 0) return;
    put_blanks(out, level);
    if (places->next->type == STATEMENT_IF_ELSE) {
        put_text(out, "else ");
        write_if(out, places, level);
    } else {
        put_text(out, "else\n");
        write_statement(out, places, level + 1);
    }
}

static void write_statement(format_output* out, statement_places* places, int level) {
    put_blanks(out, level);
    if (places->next->type == STATEMENT_IF_ELSE) {
        write_if(out, places, level);
        return;
    }
    put_text(out, "return ");
    put_constant(out, places->buf, places->next++);
    put_text(out, "\n");
}

// Two line feeds or more between one statement's end and the next one's
// start: the blanks there hold an empty line.
static bool has_empty_line(const uint8_t* buf, int previous_end, int next_start) {
    const void* first = memchr(buf + previous_end, '\n', (size_t)(next_start - previous_end));
    if (!first) return false;
    const uint8_t* after = (const uint8_t*)first + 1;
    return memchr(after, '\n', (size_t)(buf + next_start - after)) != nullptr;
}

// The first error of the source; the text is given up then, and the rest is
// read only to count the errors.
static void keep_error(const uint8_t* buf, int size, const statement_read* read,
                       place_cursor* places, formatted_source* result) {
    if (result->error_count++ > 0) return;
    reported_error error;
    report_of_read(read, buf, size, places, &error);
    result->error_place = {error.offset, error.place.line, error.place.column};
    result->error_end = error.found_end;
    result->error_note = error.note;
    memcpy(result->error_message, error.message, sizeof error.message);
}

// One reading: each statement is laid out from the places the reading kept
// of it, which hold all its tree would.
static void write_source(const uint8_t* buf, int size, format_output* out,
                         formatted_source* result) {
    statement_reader reader = statement_reader_start(buf, size);
    reader.places = (statement_place*)malloc(statement_places_capacity() * sizeof(statement_place));
    if (!reader.places) {
        out->failed = true;
        return;
    }
    place_cursor places = place_cursor_start(buf);
    statement_read read;
    int previous_end = -1;
    while (read_statement(&reader, &read)) {
        if (read.result != READ_GOOD) {
            keep_error(buf, size, &read, &places, result);
            continue;
        }
        if (result->error_count || out->failed) continue;
        int start = (int)(read.first.start - buf);
        if (previous_end >= 0 && has_empty_line(buf, previous_end, start)) put_text(out, "\n");
        statement_places statement = {buf, reader.places};
        write_statement(out, &statement, 0);
        previous_end = (int)(read.last.end - buf);
    }
    free(reader.places);
}

// Lays buf[0, size) out into out; result gets the status.
static void lay_out(const uint8_t* buf, size_t size, format_output* out, formatted_source* result) {
    memset(result, 0, sizeof *result);
    result->status = FORMAT_NO_MEMORY;
    if (size > (size_t)INT32_MAX) return;
    write_source(buf, (int)size, out, result);
    if (result->error_count) {
        result->status = FORMAT_HAS_ERRORS;
    } else if (!out->failed) {
        result->status = FORMAT_DONE;
    }
}

// A writer of the kind given, with nothing kept yet, comparing with buf[0,
// size) where it compares.
static format_output output_of(output_kind kind, const uint8_t* buf, size_t size) {
    format_output out;
    memset(&out, 0, sizeof out);
    out.kind = kind;
    out.source = buf;
    out.source_size = size;
    out.first_difference = SIZE_MAX;
    out.equal_from = SIZE_MAX;
    return out;
}

void format_source(const uint8_t* buf, size_t size, formatted_source* result) {
    format_output out = output_of(OUTPUT_WHOLE, buf, size);
    lay_out(buf, size, &out, result);
    // A buffer for the empty text too.
    if (result->status != FORMAT_DONE || !reserve(&out, 0)) {
        if (result->status == FORMAT_DONE) result->status = FORMAT_NO_MEMORY;
        free(out.text);
        return;
    }
    out.text[out.length] = '\0';
    result->text = out.text;
    result->length = out.length;
}

void measure_source_change(const uint8_t* buf, size_t size, bool without_last_line_end,
                           formatted_source* result, layout_difference* difference) {
    format_output measured = output_of(OUTPUT_MEASURE, buf, size);
    lay_out(buf, size, &measured, result);
    if (result->status != FORMAT_DONE) return;
    // Every line of a layout ends with a line end.
    size_t length = measured.position;
    if (without_last_line_end && length > 0) length--;
    size_t first = measured.first_difference < length ? measured.first_difference : length;
    *difference = {length, first, first == size && length == size};
}

format_status write_source_change(const uint8_t* buf, size_t size,
                                  const layout_difference* difference, char* into, size_t* length,
                                  source_change* change) {
    *length = 0;
    if (difference->none) {
        *change = {size, size};
        return FORMAT_DONE;
    }
    size_t first = difference->first, layout_length = difference->length;
    format_output out = output_of(OUTPUT_CHANGE, buf, size);
    out.text = into;
    // reserve counts a NUL's room after the text; none is written here.
    out.capacity = change_text_capacity(difference) + 1;
    out.first_difference = first;
    out.layout_length = layout_length;
    out.compare_from = layout_length > size ? first + (layout_length - size) : first;
    formatted_source result;
    lay_out(buf, size, &out, &result);
    if (result.status != FORMAT_DONE) return result.status;
    size_t common_end = out.equal_from == SIZE_MAX ? 0 : layout_length - out.equal_from;
    *length = out.length;
    *change = {first, size - common_end};
    return FORMAT_DONE;
}

void format_source_change(const uint8_t* buf, size_t size, bool without_last_line_end,
                          formatted_source* result, source_change* change) {
    layout_difference difference;
    measure_source_change(buf, size, without_last_line_end, result, &difference);
    if (result->status != FORMAT_DONE) return;
    char* text = (char*)malloc(change_text_capacity(&difference) + 1);
    if (!text) {
        result->status = FORMAT_NO_MEMORY;
        return;
    }
    result->status = write_source_change(buf, size, &difference, text, &result->length, change);
    if (result->status != FORMAT_DONE) {
        free(text);
        return;
    }
    text[result->length] = '\0';
    result->text = text;
}
