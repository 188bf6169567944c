// Located reports over any bytes. The first two bytes of the input pick the
// offset of the error (modulo the size of the rest, plus one for its end),
// the third whether there is a note; the rest is the source. The report must
// hold nothing a terminal would act on but line ends and the tabs of the
// source and caret lines, keep its shown line to about 160 bytes however
// long the source line, and stand the caret within what is shown: under a
// character start, at or before its end.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capture.h"
#include "error_report.h"
#include "utf8.h"

// The shown line's bytes after the gutter, and "..." at each end, are at
// most this many.
static const size_t shown_most = 160 + 6;

// Every byte is printable ASCII, a line feed, a tab where allowed, or part of
// a well-formed UTF-8 character from U+00A0 up.
static void check_terminal_safe(const char* line, size_t length, bool tabs, const char* what) {
    const uint8_t* p = (const uint8_t*)line;
    const uint8_t* end = p + length;
    while (p < end) {
        if ((*p >= 0x20 && *p < 0x7f) || (tabs && *p == '\t')) {
            p++;
            continue;
        }
        uint32_t code_point = 0;
        int n = utf8_sequence(p, end, &code_point);
        fuzz_check(n && code_point >= 0xa0, "%s: byte 0x%02x at %d of \"%.*s\"", what, *p,
                   (int)(p - (const uint8_t*)line), (int)length, line);
        p += n;
    }
}

// The columns a terminal gives text: a UTF-8 character, a tab and any other
// byte one each.
static size_t columns_of(const char* text, size_t length) {
    size_t columns = 0;
    for (size_t i = 0; i < length; i++) {
        if (((uint8_t)text[i] & 0xc0) != 0x80) columns++;
    }
    return columns;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // A copy of exactly the source's size, so that a read past it is seen.
    int source_size = (int)(size - 3);
    uint8_t* buf = (uint8_t*)malloc((size_t)source_size + 1);
    memcpy(buf, data + 3, (size_t)source_size);
    int offset = (int)(((uint32_t)data[0] << 8 | data[1]) % (uint32_t)(source_size + 1));
    const char* note = data[2] & 1 ? "did you mean 'return'?" : nullptr;

    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    if (!out) abort();
    write_located_error(out, "input.c", buf, source_size, offset, source_place_of(buf, offset),
                        "message", note, false);
    fclose(out);

    // The lines: the error, the source line, the caret line, the note.
    const char* lines[5] = {};
    size_t lengths[5] = {};
    int count = 0;
    for (const char* p = text; p < text + length && count < 5; count++) {
        const char* lf = (const char*)memchr(p, '\n', (size_t)(text + length - p));
        fuzz_check(lf, "a line without its line feed");
        lines[count] = p;
        lengths[count] = (size_t)(lf - p);
        p = lf + 1;
    }
    fuzz_check(count == (note ? 4 : 3), "%d lines", count);
    for (int i = 0; i < count; i++)
        check_terminal_safe(lines[i], lengths[i], i == 1 || i == 2, "line");

    // "%5d | " before both; the gutter is as wide on the caret line.
    const char* bar = (const char*)memchr(lines[1], '|', lengths[1]);
    fuzz_check(bar, "no gutter");
    size_t gutter = (size_t)(bar - lines[1]) + 2;
    fuzz_check(lengths[2] >= gutter && memcmp(lines[2] + gutter - 2, "| ", 2) == 0,
               "caret line's gutter");
    const char* shown = lines[1] + gutter;
    size_t shown_length = lengths[1] - gutter;
    fuzz_check(shown_length <= shown_most, "shown line of %zu bytes", shown_length);

    // Blanks and tabs, then the caret, under the start of a character of the
    // shown line or just after its end; a tab in the caret line stands under
    // a tab.
    const char* caret_line = lines[2] + gutter;
    size_t caret_length = lengths[2] - gutter;
    fuzz_check(caret_length >= 1 && caret_line[caret_length - 1] == '^', "no caret at the end");
    size_t caret_column = caret_length - 1;
    fuzz_check(caret_column <= columns_of(shown, shown_length), "caret past the shown line");
    size_t column = 0;
    for (size_t i = 0; i < shown_length && column < caret_column; i++) {
        if (((uint8_t)shown[i] & 0xc0) == 0x80) continue;
        char under = caret_line[column];
        fuzz_check(under == (shown[i] == '\t' ? '\t' : ' '), "caret line at column %zu", column);
        column++;
    }
    free(text);
    free(buf);
    return 0;
}
