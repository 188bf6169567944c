/*
 * Prints one line per token, with place, type name and escaped text in aligned columns. The
 * starting call scans the whole source once to fix the width of the place column, which every
 * later write pads to.
 */
#include "token_list.h"

#include <string.h>

#include "ast_print.h"
#include "stream_write.h"
#include "string_unparse.h"
#include "text_escape.h"

// The width is that of the widest line:column the source could need. With 2 lines, the longest of
// 9 bytes, it is 1 + 1 + 2 = 4, since column 10 is possible.
token_list token_list_start(stream_writer* out, const uint8_t* buf, int size) {
    int lines = 1;
    int longest = 0;
    int line_start = 0;
    for (const uint8_t* p = buf; p < buf + size;) {
        const void* lf = memchr(p, '\n', (size_t)(buf + size - p));
        int end = lf ? (int)((const uint8_t*)lf - buf) : size;
        if (end - line_start > longest) longest = end - line_start;
        if (!lf) break;
        lines++;
        line_start = end + 1;
        p = buf + line_start;
    }
    // The end of the input may stand one column past the longest line.
    return {out, place_cursor_start(buf),
            digits_base10((uint32_t)lines) + 1 + digits_base10((uint32_t)longest + 1)};
}

// Writes nothing for a count of zero or less; longer gaps go out in pieces.
static void write_spaces(stream_writer* out, int count) {
    static const char spaces[] = "                                ";
    for (; count > 0; count -= (int)sizeof spaces - 1) {
        write_bytes(out, spaces,
                    count < (int)sizeof spaces - 1 ? (size_t)count : sizeof spaces - 1);
    }
}

// TOKEN_IDENTIFIER and TOKEN_SEMICOLON are the longest names.
static const int type_width = 16;

void token_list_write(token_list* list, token token) {
    source_place place = place_cursor_advance(&list->places, (int)(token.start - list->places.buf));
    stream_writer* out = list->out;
    write_decimal(out, (uint32_t)place.line);
    write_char(out, ':');
    write_decimal(out, (uint32_t)place.column);
    int written = digits_base10((uint32_t)place.line) + 1 + digits_base10((uint32_t)place.column);
    // The extra 1 keeps a space after the widest place: at width 4, `1:2` gets two spaces and
    // `2:10` one.
    write_spaces(out, list->place_width + 1 - written);
    const char* name = token_type_str(token.type);
    size_t name_length = strlen(name);
    write_bytes(out, name, name_length);
    write_spaces(out, type_width + 1 - (int)name_length);
    write_char(out, '\'');
    write_escaped(out, token.start, token.end);
    write_char(out, '\'');
    write_char(out, '\n');
}
