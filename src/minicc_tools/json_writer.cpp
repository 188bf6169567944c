/*
 * Turns tokens, statement trees and reported errors into JSON text appended to a stream_writer,
 * building no tree of JSON values in between. String bytes pass through one escaping routine,
 * except token text and names known to need no escape, and places are formatted straight into the
 * writer's block. Line and column come from cursors carried from call to call, so tokens and
 * statements must be written in source order. Nothing here checks the nesting: the caller has to
 * make the document calls in the order the header shows, or brackets and commas will not match.
 */
#include "json_writer.h"

#include <string.h>

#include "ast_print.h"
#include "error_message.h"
#include "stream_write.h"
#include "utf8.h"

// Bytes below 0x80 other than the escaped ones are themselves; from 0x80 up
// each byte is the code point of its value, in its two-byte UTF-8 form, but
// for the C1 controls (U+0080-U+009F), escaped as the C0 ones are, since a
// terminal acts on them too.
// The runs of bytes that stand as they are (a constant is one) go out whole.
static void json_write_string_body(stream_writer* out, const uint8_t* start, const uint8_t* end) {
    static const char hex[] = "0123456789abcdef";
    for (const uint8_t* p = start; p < end; p++) {
        const uint8_t* run = p;
        while (p < end && *p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\') p++;
        if (p > run) write_bytes(out, (const char*)run, (size_t)(p - run));
        // The run may have ended at end, which must not be read.
        if (p == end) break;
        uint8_t c = *p;
        if (c == '"' || c == '\\') {
            write_char(out, '\\');
            write_char(out, (char)c);
        } else if (c == '\n') {
            write_text(out, "\\n");
        } else if (c == '\t') {
            write_text(out, "\\t");
        } else if (c == '\r') {
            write_text(out, "\\r");
        } else if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
            write_text(out, "\\u00");
            write_char(out, hex[c >> 4]);
            write_char(out, hex[c & 15]);
        } else if (c < 0x80) {
            write_char(out, (char)c);
        } else {
            // The top two bits go in the lead byte and the low six in the next: 0xe9 becomes 0xc3
            // 0xa9.
            write_char(out, (char)(0xc0 | (c >> 6)));
            write_char(out, (char)(0x80 | (c & 0x3f)));
        }
    }
}

void json_write_string(stream_writer* out, const uint8_t* start, const uint8_t* end) {
    write_char(out, '"');
    json_write_string_body(out, start, end);
    write_char(out, '"');
}

// Token text other than an invalid token's is copied unchecked, so a new token type whose text may
// hold a quote, a backslash or a byte outside printable ASCII has to take the escaping path too.
void json_write_token_text(stream_writer* out, token token) {
    // Names, digits and punctuation need no escape; only an invalid
    // token's byte may.
    if (token.type == TOKEN_INVALID) return json_write_string(out, token.start, token.end);
    write_char(out, '"');
    write_bytes(out, (const char*)token.start, (size_t)(token.end - token.start));
    write_char(out, '"');
}

// Works byte by byte, so a UTF-8 é comes out as two code points; json_write_utf8 keeps it as one.
// text must not be null, as strlen reads it.
void json_write_cstring(stream_writer* out, const char* text) {
    json_write_string(out, (const uint8_t*)text, (const uint8_t*)text + strlen(text));
}

// "offset": N, "line": L, "column": C, the keys a token and an error share.
// Put together in the block itself: one is written for every token.
uint32_t json_format_place(char* out, int offset, source_place place) {
    char* end = out;
    memcpy(end, "\"offset\": ", 10);
    // format_decimal may write past the digits it returns the end of; the next key overwrites
    // those spare bytes, and after the last number they fall within json_place_room.
    end = format_decimal(end + 10, (uint32_t)offset);
    memcpy(end, ", \"line\": ", 10);
    end = format_decimal(end + 10, (uint32_t)place.line);
    memcpy(end, ", \"column\": ", 12);
    end = format_decimal(end + 12, (uint32_t)place.column);
    return (uint32_t)(end - out);
}

void json_write_place(stream_writer* out, int offset, source_place place) {
    // The place is written into the block directly, so the room has to be made here first. The
    // test asks for the full 96 bytes rather than the length used, because of the spare bytes a
    // number may write.
    if (sizeof out->block - out->used < json_place_room) stream_flush(out);
    out->used += json_format_place(out->block + out->used, offset, place);
}

// A type outside the tables is written as the name functions' checks say.
// Inlined into the writers here, which write one for every token and
// statement.
__attribute__((always_inline)) static inline void write_token_type(stream_writer* out,
                                                                   token_type type) {
    // One slot for each type up to TOKEN_SEMICOLON, kept between calls and shared by all streams.
    // The array size and the test below must change together, or a type would index past the end.
    static name_slot names[TOKEN_SEMICOLON + 1];
    if (type > TOKEN_SEMICOLON) return write_text(out, token_type_str(type));
    write_name(out, &names[type], token_type_str(type));
}

__attribute__((always_inline)) static inline void write_statement_type(stream_writer* out,
                                                                       statement_type type) {
    static name_slot names[STATEMENT_IF_ELSE + 1];
    if (type > STATEMENT_IF_ELSE) return write_text(out, statement_type_str(type));
    write_name(out, &names[type], statement_type_str(type));
}

void json_write_token_type(stream_writer* out, token_type type) { write_token_type(out, type); }

void json_write_statement_type(stream_writer* out, statement_type type) {
    write_statement_type(out, type);
}

// The token must point into the buffer the cursor was started on, as its offset is the distance
// from places->buf.
void json_write_token(stream_writer* out, token token, place_cursor* places) {
    int offset = (int)(token.start - places->buf);
    source_place place = place_cursor_advance(places, offset);
    write_text(out, "{\"type\": \"");
    write_token_type(out, token.type);
    write_text(out, "\", \"str\": ");
    json_write_token_text(out, token);
    write_text(out, ", ");
    json_write_place(out, offset, place);
    write_char(out, '}');
}

json_places json_places_start(const uint8_t* buf) {
    return {buf, place_cursor_start(buf), place_cursor_start(buf)};
}

// places gives each statement's start and end in the order they are met.
static void write_statement(stream_writer* out, const statement* statement,
                            const statement_place** places, json_places* cursors) {
    // Taking the entry through the caller's pointer keeps the recursion in step: an if with two
    // returns uses entry 0 for itself, 1 for statement_if and 2 for statement_else.
    const statement_place* place = (*places)++;
    int start = place->start;
    int end = place->end;
    write_text(out, "{\"type\": \"");
    write_statement_type(out, statement->type);
    write_text(out, "\", ");
    json_write_place(out, start, place_cursor_advance(&cursors->starts, start));
    write_text(out, ", \"end\": {");
    // An outer end lies beyond the tokens still to be written, so it must not move the starts
    // cursor. Inner ends then come before the outer one already given, which is why the starts
    // cursor, now at this statement's start, is passed along.
    json_write_place(out, end, place_cursor_ahead(&cursors->ends, &cursors->starts, end));
    write_text(out, "}, \"expression\": ");
    if (statement->type == STATEMENT_RETURN) {
        json_write_token(out, statement->statement_return->expression->constant, &cursors->starts);
    } else {
        // Every type but STATEMENT_RETURN is taken to be an if.
        const statement_if_else* if_else = statement->statement_if_else;
        json_write_token(out, if_else->expression->constant, &cursors->starts);
        write_text(out, ", \"statement_if\": ");
        write_statement(out, if_else->statement_if, places, cursors);
        write_text(out, ", \"statement_else\": ");
        if (if_else->statement_else) {
            write_statement(out, if_else->statement_else, places, cursors);
        } else {
            // A missing else takes no entry from places.
            write_text(out, "null");
        }
    }
    write_char(out, '}');
}

void json_write_statement(stream_writer* out, const statement* statement,
                          const statement_place* places, json_places* cursors) {
    // The recursion advances this function's own copy of the pointer, so each call begins at the
    // first entry of the array it is given.
    write_statement(out, statement, &places, cursors);
}

// Valid UTF-8 goes through as it is; a stray byte (none comes from the
// messages' own escapes) becomes the code point of its value, as in token text.
void json_write_utf8(stream_writer* out, const char* text) {
    const uint8_t* p = (const uint8_t*)text;
    const uint8_t* end = p + strlen(text);
    write_char(out, '"');
    while (p < end) {
        uint32_t code_point;
        int length = utf8_sequence(p, end, &code_point);
        // length is tested first because code_point counts only when a sequence was found. ASCII
        // takes the single-byte path below, where quotes, backslashes and newlines get their
        // escapes.
        if (length && code_point >= 0xa0) {
            write_bytes(out, (const char*)p, (size_t)length);
            p += length;
            continue;
        }
        json_write_string_body(out, p, p + 1);
        p++;
    }
    write_char(out, '"');
}

// Null becomes the bare word null, while an empty text stays a string, "".
static void json_write_text_or_null(stream_writer* out, const char* text) {
    if (text) {
        json_write_utf8(out, text);
    } else {
        write_text(out, "null");
    }
}

void json_write_error(stream_writer* out, const reported_error* error) {
    write_char(out, '{');
    json_write_place(out, error->offset, error->place);
    write_text(out, ", \"expected\": ");
    json_write_text_or_null(out, error->expected);
    write_text(out, ", \"found\": \"");
    write_text(out, token_type_str(error->found));
    write_text(out, "\", \"message\": ");
    json_write_utf8(out, error->message);
    write_text(out, ", \"note\": ");
    json_write_text_or_null(out, error->note);
    write_text(out, ", \"fix\": ");
    if (error->fix_count == 0) write_text(out, "null");
    for (int i = 0; i < error->fix_count; i++) {
        const fix_edit* edit = &error->fix[i];
        // The first edit opens the list and the last closes it, so two edits give [{...}, {...}]
        // and a single one does both.
        write_text(out, i ? ", {\"start\": {" : "[{\"start\": {");
        json_write_place(out, edit->start, edit->start_place);
        write_text(out, "}, \"end\": {");
        json_write_place(out, edit->end, edit->end_place);
        write_text(out, "}, \"text\": ");
        json_write_utf8(out, edit->text);
        write_text(out, i + 1 == error->fix_count ? "}]" : "}");
    }
    // Unlike fix, an empty related list is written as [] and not as null.
    write_text(out, ", \"related\": [");
    for (int i = 0; i < error->related_count; i++) {
        const related_place* related = &error->related[i];
        write_text(out, i ? ", {" : "{");
        json_write_place(out, related->offset, related->place);
        write_text(out, ", \"message\": ");
        json_write_utf8(out, related->message);
        write_char(out, '}');
    }
    write_text(out, "]}");
}

void json_write_document_start(stream_writer* out, const char* file_name) {
    write_text(out, "{\"file\": ");
    json_write_cstring(out, file_name);
    write_text(out, ", \"statements\": [");
}

// Only zero or not matters: tokens_run passes 1 for every token after the first.
void json_write_item_separator(stream_writer* out, int items_before) {
    write_text(out, items_before ? ",\n  " : "\n  ");
}

// Leaves the value of "error" open: the caller must write an error or null next. The count decides
// the line break, so an empty list closes as [].
void json_write_statements_end(stream_writer* out, int statements) {
    write_text(out, statements ? "\n], \"error\": " : "], \"error\": ");
}

void json_write_errors_start(stream_writer* out) { write_text(out, ", \"errors\": ["); }

// errors counts the items written in the "errors" list, and again only zero or not matters.
void json_write_document_end(stream_writer* out, int errors, bool stopped) {
    write_text(out, errors ? "\n], \"stopped\": " : "], \"stopped\": ");
    write_text(out, stopped ? "true}\n" : "false}\n");
}
