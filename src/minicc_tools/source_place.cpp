/*
 * Turns byte offsets into lines and columns by counting line feeds from a cursor that remembers
 * where its line starts. Moving forward reads just the bytes between the old offset and the new
 * one, while looking back rereads that gap and leaves the cursor alone. Offsets are used
 * unchecked, so they must lie within the buffer.
 */
#include "source_place.h"

#include <string.h>

place_cursor place_cursor_start(const uint8_t* buf) { return {buf, 0, 1, 0}; }

// memchr finds the line feeds, so a long line costs no more than its bytes.
source_place place_cursor_advance(place_cursor* cursor, int offset) {
    const uint8_t* p = cursor->buf + cursor->offset;
    const uint8_t* end = cursor->buf + offset;
    while (p < end) {
        const void* lf = memchr(p, '\n', (size_t)(end - p));
        if (lf == nullptr) break;
        p = (const uint8_t*)lf + 1;
        cursor->line++;
        cursor->line_start = (int)(p - cursor->buf);
    }
    cursor->offset = offset;
    return {cursor->line, offset - cursor->line_start + 1};
}

source_place place_cursor_behind(const place_cursor* cursor, int offset) {
    const uint8_t* buf = cursor->buf;
    int line = cursor->line;
    for (int i = offset; i < cursor->offset; i++) line -= buf[i] == '\n';
    if (line == cursor->line) return {line, offset - cursor->line_start + 1};
    // A line feed was crossed, so the cursor's line_start belongs to a later line and this line's
    // start must be searched for.
    int start = offset;
    while (start > 0 && buf[start - 1] != '\n') start--;
    return {line, offset - start + 1};
}

source_place place_cursor_elsewhere(place_cursor* cursor, int offset) {
    if (offset < cursor->offset) return place_cursor_behind(cursor, offset);
    return place_cursor_advance(cursor, offset);
}

source_place place_cursor_ahead(place_cursor* ahead, const place_cursor* behind, int offset) {
    if (ahead->offset > offset || ahead->offset < behind->offset) *ahead = *behind;
    return place_cursor_advance(ahead, offset);
}

source_place source_place_of(const uint8_t* buf, int offset) {
    place_cursor cursor = place_cursor_start(buf);
    return place_cursor_advance(&cursor, offset);
}

source_line source_line_at(const uint8_t* buf, int size, int offset) {
    int start = offset;
    while (start > 0 && buf[start - 1] != '\n') start--;
    const void* lf = memchr(buf + offset, '\n', (size_t)(size - offset));
    if (!lf) return {start, size};
    int end = (int)((const uint8_t*)lf - buf);
    // Without end > start, an empty first line would read buf[-1].
    if (end > start && buf[end - 1] == '\r') end--;
    return {start, end};
}
