// The place of a byte offset counted the plain way, byte by byte, against
// which the fuzz targets check every place that minicc writes.
#pragma once

#include <stdint.h>

// The place of each offset counted from the last one asked for; offsets must
// come in order. Start at {buf, 0, 1, 1}.
struct recount {
    const uint8_t* buf;
    int offset, line, column;
};

inline void recount_to(recount* r, int offset) {
    for (; r->offset < offset; r->offset++) {
        if (r->buf[r->offset] == '\n') {
            r->line++;
            r->column = 1;
        } else {
            r->column++;
        }
    }
}
