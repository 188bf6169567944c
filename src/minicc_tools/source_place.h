// Places in a source buffer: the line and column of a byte offset, counted in
// bytes, for reports and for the token and tree writers.
#pragma once

#include <stdint.h>

// line is 1 + the line feeds before the offset; column is 1 + the bytes since
// the last line feed (a tab or a CR counts one). The end of the input is the
// place just after its last byte.
struct source_place {
    int line;
    int column;
};

// Counts from the start of the buffer: for a single place.
source_place source_place_of(const uint8_t* buf, int offset);

// A running count for places met in order of their offsets, so that walking
// a file token by token reads each byte once.
struct place_cursor {
    const uint8_t* buf;
    int offset;      // counted up to here
    int line;        // the line of offset
    int line_start;  // the offset of that line's first byte
};

place_cursor place_cursor_start(const uint8_t* buf);
// offset must not be below the cursor's; the cursor moves up to it.
source_place place_cursor_advance(place_cursor* cursor, int offset);

// The place of any offset: counted on from the cursor, which moves up to it,
// or, for one a little behind it, counted back; for places that come in
// order but for a few just before the last one.
source_place place_cursor_elsewhere(place_cursor* cursor, int offset);

// Inline for the offset the cursor stands at: a trace asks for the place of
// each token two or three times in a row.
inline source_place place_cursor_at(place_cursor* cursor, int offset) {
    if (offset == cursor->offset) return {cursor->line, offset - cursor->line_start + 1};
    return place_cursor_elsewhere(cursor, offset);
}

// A place behind the cursor, counted back from it, which stays where it is:
// for an offset a little behind, such as a token's end after the next token
// was lexed.
source_place place_cursor_behind(const place_cursor* cursor, int offset);

// The place of offset, counted with a second cursor, ahead, that runs in
// front of the main one, behind. A tree's walk meets a statement's end before
// the places inside it, so the ends get a cursor of their own: it goes on
// from where it stands, or starts again from behind when it is already past
// offset or has fallen behind the main cursor. offset must not be before
// behind's.
source_place place_cursor_ahead(place_cursor* ahead, const place_cursor* behind, int offset);

// The bytes of the line that holds offset, without its line feed and without
// a CR just before that line feed.
struct source_line {
    int start;
    int end;
};

source_line source_line_at(const uint8_t* buf, int size, int offset);
