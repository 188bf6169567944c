#include "source_format.h"

#include <stdlib.h>
#include <string.h>

#include "source_place.h"
#include "statement_reader.h"

constexpr int indent_width = 4;

// The text as it grows; failed once memory has run out, after which nothing
// more is written.
struct format_output {
    char* text;
    size_t length;
    size_t capacity;
    bool failed;
};

// Room for n bytes more and the NUL after them; false once memory has run
// out.
static bool reserve(format_output* out, size_t n) {
    if (out->failed) return false;
    if (n < out->capacity - out->length) return true;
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

static void put(format_output* out, const char* bytes, size_t n) {
    if (!reserve(out, n)) return;
    memcpy(out->text + out->length, bytes, n);
    out->length += n;
}

static void put_text(format_output* out, const char* text) { put(out, text, strlen(text)); }

static void put_blanks(format_output* out, int level) {
    size_t n = (size_t)level * indent_width;
    if (!reserve(out, n)) return;
    memset(out->text + out->length, ' ', n);
    out->length += n;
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

void format_source(const uint8_t* buf, size_t size, formatted_source* result) {
    memset(result, 0, sizeof *result);
    result->status = FORMAT_NO_MEMORY;
    if (size > (size_t)INT32_MAX) return;
    format_output out = {nullptr, 0, 0, false};
    write_source(buf, (int)size, &out, result);
    if (result->error_count) {
        free(out.text);
        result->status = FORMAT_HAS_ERRORS;
        return;
    }
    if (!reserve(&out, 0)) {  // a buffer for the empty text too
        free(out.text);
        return;
    }
    out.text[out.length] = '\0';
    result->text = out.text;
    result->length = out.length;
    result->status = FORMAT_DONE;
}
