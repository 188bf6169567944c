#include "text_escape.h"

#include <stdlib.h>
#include <string.h>

#include "utf8.h"

static const char hex[] = "0123456789abcdef";

int escape_byte(uint8_t byte, char* out) {
    if (byte == '\\' || byte == '\'') {
        out[0] = '\\';
        out[1] = (char)byte;
        return 2;
    }
    if (byte >= 0x20 && byte <= 0x7e) {
        out[0] = (char)byte;
        return 1;
    }
    out[0] = '\\';
    out[1] = 'x';
    out[2] = hex[byte >> 4];
    out[3] = hex[byte & 15];
    return 4;
}

// The runs of bytes that stand as they are go out whole, escapes between.
void write_escaped(stream_writer* out, const uint8_t* start, const uint8_t* end) {
    char escaped[4];
    for (const uint8_t* p = start; p < end; p++) {
        const uint8_t* run = p;
        while (p < end && *p >= 0x20 && *p <= 0x7e && *p != '\\' && *p != '\'') p++;
        if (p > run) write_bytes(out, (const char*)run, (size_t)(p - run));
        if (p == end) break;
        write_bytes(out, escaped, (size_t)escape_byte(*p, escaped));
    }
}

void escape_into(const uint8_t* start, const uint8_t* end, char* out, int capacity) {
    // The whole text if it fits; else as many whole escapes as leave room for
    // "..." and the terminator.
    char escaped[4];
    int whole = 0;
    for (const uint8_t* p = start; p < end && whole < capacity; p++) {
        whole += escape_byte(*p, escaped);
    }
    bool cut = whole >= capacity;
    int room = cut ? capacity - 1 - 3 : capacity - 1;
    int length = 0;
    for (const uint8_t* p = start; p < end; p++) {
        int escape_length = escape_byte(*p, escaped);
        if (length + escape_length > room) break;
        memcpy(out + length, escaped, (size_t)escape_length);
        length += escape_length;
    }
    if (cut) {
        memcpy(out + length, "...", 3);
        length += 3;
    }
    out[length] = '\0';
}

shown_char shown_char_slowly(const uint8_t* p, const uint8_t* end, bool keep_tab) {
    // shown_char_at has taken the printable bytes.
    shown_char shown = {1, 1, 1, {(char)*p}};
    if (*p == '\t' && keep_tab) return shown;
    uint32_t code_point = 0;
    int length = utf8_sequence(p, end, &code_point);
    if (length && code_point >= 0xa0) {
        shown = {length, length, 1, {}};
        memcpy(shown.text, p, (size_t)length);
        return shown;
    }
    return {1, 4, 4, {'\\', 'x', hex[*p >> 4], hex[*p & 15]}};
}

void write_shown(FILE* out, const uint8_t* start, const uint8_t* end) {
    // The runs of characters shown as they are go out whole, escapes
    // between them.
    const uint8_t* run = start;
    for (const uint8_t* p = start; p < end;) {
        shown_char shown = shown_char_at(p, end, false);
        if (shown.length != shown.bytes) {  // an escape
            fwrite(run, 1, (size_t)(p - run), out);
            fwrite(shown.text, 1, 4, out);
            run = p + 1;
        }
        p += shown.bytes;
    }
    fwrite(run, 1, (size_t)(end - run), out);
}

char* shown_copy(const char* text) {
    const uint8_t* start = (const uint8_t*)text;
    const uint8_t* end = start + strlen(text);
    // No character is shown longer than four times its bytes.
    char* copy = (char*)malloc((size_t)(end - start) * 4 + 1);
    if (!copy) return nullptr;
    char* q = copy;
    for (const uint8_t* p = start; p < end;) {
        shown_char shown = shown_char_at(p, end, false);
        memcpy(q, shown.text, (size_t)shown.length);
        q += shown.length;
        p += shown.bytes;
    }
    *q = '\0';
    return copy;
}
