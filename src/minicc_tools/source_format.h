// The one layout of a source, for minicc-format and the language server's
// formatting: one statement a line, 4 blanks a level, `else` on its own line
// at its `if`'s level except `else if (C)`, one empty line kept where the
// source has one between two top-level statements, LF line ends.
//
// A source with any error has no layout: it is refused with its first error.
//
// Not thread-safe: each statement's tree is built in the library's class
// arena, one per process, which is left empty after each call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "document.h"
#include "error_message.h"

enum format_status : uint32_t {
    FORMAT_DONE = 0,        // text holds the layout
    FORMAT_HAS_ERRORS = 1,  // nothing formatted; the first error is given
    FORMAT_NO_MEMORY = 2,   // memory ran out, or the source is over INT32_MAX bytes
};

struct formatted_source {
    format_status status;
    // FORMAT_DONE: length bytes and a NUL after them, from malloc, for the
    // caller to free; an empty text for a source with no statement. Null
    // otherwise.
    char* text;
    size_t length;
    // FORMAT_HAS_ERRORS: how many errors, and the first one, as a document
    // (document.h) gives it.
    size_t error_count;
    minicc_place error_place;
    int32_t error_end;       // just after the token found there
    const char* error_note;  // static text, or null
    char error_message[error_message_capacity];
};

// Formats buf[0, size). Memory besides the text stays fixed however long the
// source is. The result's text, if any, is the caller's to free.
void format_source(const uint8_t* buf, size_t size, formatted_source* result);

// The bytes [start, end) of a source that a text replaces.
struct source_change {
    size_t start;
    size_t end;
};

// Formats buf[0, size) as format_source does, less the layout's last line
// end if without_last_line_end, but gives only what differs from the
// source: the result's text holds the layout from its first byte that
// differs from the source to its last one counted from the end, and change
// the source's bytes it replaces; an empty text over an empty change if
// nothing differs. It lays the source out twice (measure_source_change,
// then write_source_change), and its memory besides that text stays fixed
// however long the source is.
void format_source_change(const uint8_t* buf, size_t size, bool without_last_line_end,
                          formatted_source* result, source_change* change);

// What a first layout, which keeps nothing, finds for the second.
struct layout_difference {
    size_t length;  // the layout's, less its last line end if asked
    size_t first;   // its first byte that differs from the source's, at most length
    bool none;      // the layout is the source
};

// The first layout: the result holds its status (no text) and, if it has
// errors, the first of them; difference is set when FORMAT_DONE.
void measure_source_change(const uint8_t* buf, size_t size, bool without_last_line_end,
                           formatted_source* result, layout_difference* difference);

// The most bytes the change's text may take.
inline size_t change_text_capacity(const layout_difference* difference) {
    return difference->length - difference->first;
}

// The second layout, of the source measured: the change's text into
// into[0, *length) (no NUL after it), where change_text_capacity bytes are
// given, so that the caller picks where the text goes. FORMAT_NO_MEMORY if
// memory ran out on the way.
format_status write_source_change(const uint8_t* buf, size_t size,
                                  const layout_difference* difference, char* into, size_t* length,
                                  source_change* change);
