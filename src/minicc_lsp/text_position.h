// Positions in a text as a language client counts them: a line from 0 and a
// character from 0 in units of the position encoding (UTF-16 code units, or
// UTF-8 bytes), converted to and from byte offsets.
//
// Lines end at LF, CR LF or a lone CR. A byte that is not part of well-formed
// UTF-8 counts as one unit in either encoding. An offset or a position that
// falls inside a character goes to its start or its end as the caller asks,
// so that a range covers whole characters. A position past the end of its
// line stands at the line's end; one past the last line, at the text's end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

enum position_encoding : uint32_t {
    ENCODING_UTF16 = 0,
    ENCODING_UTF8 = 1,
};

// The offset of each line's first byte; starts[0] is 0, and the text has
// starts.size() lines (an empty text has one).
struct line_index {
    std::vector<uint32_t> starts;
};

void line_index_build(line_index* lines, const uint8_t* buf, size_t size);

// After bytes [start, old_end) of the text became [start, new_end), making
// buf[0, size): the starts the change touched are found again and the later
// ones moved, the rest kept.
void line_index_update(line_index* lines, const uint8_t* buf, size_t size, size_t start,
                       size_t old_end, size_t new_end);

struct text_view {
    const uint8_t* buf;
    size_t size;
    const line_index* lines;
    position_encoding encoding;
};

struct text_position {
    uint32_t line;
    uint32_t character;
};

// The bytes [start, end) of a text, as the features give their answers.
struct byte_range {
    size_t start;
    size_t end;
};

// Where an offset or a position inside a character goes.
enum character_side : uint32_t {
    SIDE_START = 0,  // to the character's first byte (a range's start)
    SIDE_END = 1,    // just past its last byte (a range's end)
};

// For offsets met in increasing order (tokens, errors): each conversion
// goes on from the last one on the same line instead of the line's start.
struct position_cursor {
    const text_view* text;
    uint32_t line;
    size_t offset;  // a character boundary on that line
    uint32_t character;
};

position_cursor position_cursor_start(const text_view* text);

// offset is clamped to the text's size.
text_position position_at(position_cursor* cursor, size_t offset, character_side side);

// The line that holds offset (clamped to the text's size).
uint32_t line_of_offset(const text_view* text, size_t offset);

uint32_t line_of_offset_near(const text_view* text, uint32_t line, size_t offset);

// The same, looked for from line outwards: for offsets met near one another
// (the ends of nested statements), a step or two instead of a search of the
// whole index. Inline for an offset on that line: the folds of a document
// ask for millions.
inline uint32_t line_of_offset_from(const text_view* text, uint32_t line, size_t offset) {
    const std::vector<uint32_t>& starts = text->lines->starts;
    if (line + 1 < starts.size() && starts[line] <= offset && offset < starts[line + 1]) {
        return line;
    }
    return line_of_offset_near(text, line, offset);
}

// For a single offset.
text_position position_of_offset(const text_view* text, size_t offset, character_side side);

size_t offset_of_position(const text_view* text, text_position position, character_side side);
