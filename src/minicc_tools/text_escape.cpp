#include "text_escape.h"

#include <string.h>

int escape_byte(uint8_t byte, char* out) {
    static const char hex[] = "0123456789abcdef";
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

void write_escaped(stream_writer* out, const uint8_t* start, const uint8_t* end) {
    char escaped[4];
    for (const uint8_t* p = start; p < end; p++) {
        int length = escape_byte(*p, escaped);
        for (int i = 0; i < length; i++) write_char(out, escaped[i]);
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
