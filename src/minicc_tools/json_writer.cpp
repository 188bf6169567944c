#include "json_writer.h"

#include <string.h>

#include "ast_print.h"
#include "stream_write.h"

// Bytes below 0x80 other than the escaped ones are themselves; from 0x80 up
// each byte is the two-byte UTF-8 form of the code point of its value.
void json_write_string(stream_writer* out, const uint8_t* start, const uint8_t* end) {
    static const char hex[] = "0123456789abcdef";
    write_char(out, '"');
    for (const uint8_t* p = start; p < end; p++) {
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
        } else if (c < 0x20 || c == 0x7f) {
            write_text(out, "\\u00");
            write_char(out, hex[c >> 4]);
            write_char(out, hex[c & 15]);
        } else if (c < 0x80) {
            write_char(out, (char)c);
        } else {
            write_char(out, (char)(0xc0 | (c >> 6)));
            write_char(out, (char)(0x80 | (c & 0x3f)));
        }
    }
    write_char(out, '"');
}

void json_write_cstring(stream_writer* out, const char* text) {
    json_write_string(out, (const uint8_t*)text, (const uint8_t*)text + strlen(text));
}

// "offset": N, "line": L, "column": C, the keys a token and an error share.
static void json_write_place(stream_writer* out, int offset, source_place place) {
    write_text(out, "\"offset\": ");
    write_decimal(out, (uint32_t)offset);
    write_text(out, ", \"line\": ");
    write_decimal(out, (uint32_t)place.line);
    write_text(out, ", \"column\": ");
    write_decimal(out, (uint32_t)place.column);
}

void json_write_token(stream_writer* out, token token, place_cursor* places) {
    int offset = (int)(token.start - places->buf);
    source_place place = place_cursor_advance(places, offset);
    write_text(out, "{\"type\": \"");
    write_text(out, token_type_str(token.type));
    write_text(out, "\", \"str\": ");
    json_write_string(out, token.start, token.end);
    write_text(out, ", ");
    json_write_place(out, offset, place);
    write_char(out, '}');
}

void json_write_statement(stream_writer* out, statement* statement, place_cursor* places) {
    write_text(out, "{\"type\": \"");
    write_text(out, statement_type_str(statement->type));
    write_text(out, "\", \"expression\": ");
    if (statement->type == STATEMENT_RETURN) {
        json_write_token(out, statement->statement_return->expression->constant, places);
    } else {
        statement_if_else* if_else = statement->statement_if_else;
        json_write_token(out, if_else->expression->constant, places);
        write_text(out, ", \"statement_if\": ");
        json_write_statement(out, if_else->statement_if, places);
        write_text(out, ", \"statement_else\": ");
        if (if_else->statement_else) {
            json_write_statement(out, if_else->statement_else, places);
        } else {
            write_text(out, "null");
        }
    }
    write_char(out, '}');
}

void json_write_error(stream_writer* out, const uint8_t* buf, int offset, const char* expected,
                      token_type found, const char* message) {
    source_place place = source_place_of(buf, offset);
    write_char(out, '{');
    json_write_place(out, offset, place);
    write_text(out, ", \"expected\": ");
    if (expected) {
        json_write_cstring(out, expected);
    } else {
        write_text(out, "null");
    }
    write_text(out, ", \"found\": \"");
    write_text(out, token_type_str(found));
    write_text(out, "\", \"message\": ");
    json_write_cstring(out, message);
    write_char(out, '}');
}
