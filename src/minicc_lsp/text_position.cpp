#include "text_position.h"

#include <algorithm>

#include "utf8.h"

void line_index_build(line_index* lines, const uint8_t* buf, size_t size) {
    lines->starts.clear();
    lines->starts.push_back(0);
    for (size_t i = 0; i < size; i++) {
        if (buf[i] == '\r' && i + 1 < size && buf[i + 1] == '\n') i++;
        if (buf[i] == '\n' || buf[i] == '\r') lines->starts.push_back((uint32_t)(i + 1));
    }
}

// The offset just past the last byte of a line's text, before its line end.
static size_t line_text_end(const text_view* text, uint32_t line) {
    const std::vector<uint32_t>& starts = text->lines->starts;
    if (line + 1 >= starts.size()) return text->size;
    size_t end = starts[line + 1] - 1;
    if (text->buf[end] == '\n' && end > starts[line] && text->buf[end - 1] == '\r') end--;
    return end;
}

struct character_size {
    uint32_t bytes;
    uint32_t units;
};

static character_size character_at(const text_view* text, size_t offset) {
    uint32_t code_point = 0;
    int length = utf8_sequence(text->buf + offset, text->buf + text->size, &code_point);
    if (length == 0) return {1, 1};
    if (text->encoding == ENCODING_UTF8) return {(uint32_t)length, (uint32_t)length};
    return {(uint32_t)length, code_point >= 0x10000 ? 2u : 1u};
}

uint32_t line_of_offset(const text_view* text, size_t offset) {
    const std::vector<uint32_t>& starts = text->lines->starts;
    offset = std::min(offset, text->size);
    return (uint32_t)(std::upper_bound(starts.begin(), starts.end(), (uint32_t)offset) -
                      starts.begin() - 1);
}

uint32_t line_of_offset_near(const text_view* text, uint32_t line, size_t offset) {
    const std::vector<uint32_t>& starts = text->lines->starts;
    offset = std::min(offset, text->size);
    if (line >= starts.size()) line = (uint32_t)starts.size() - 1;
    // A few steps either way, then a search of what is left.
    for (int step = 0; step < 8; step++) {
        if (starts[line] > offset) {
            line--;
        } else if (line + 1 < starts.size() && starts[line + 1] <= offset) {
            line++;
        } else {
            return line;
        }
    }
    return line_of_offset(text, offset);
}

position_cursor position_cursor_start(const text_view* text) { return {text, 0, 0, 0}; }

text_position position_at(position_cursor* cursor, size_t offset, character_side side) {
    const text_view* text = cursor->text;
    offset = std::min(offset, text->size);
    const std::vector<uint32_t>& starts = text->lines->starts;
    bool same_line = offset >= cursor->offset &&
                     (cursor->line + 1 >= starts.size() || offset < starts[cursor->line + 1]);
    if (!same_line) {
        // Offsets met in order are mostly on the same line or the next ones.
        uint32_t line = line_of_offset_from(text, cursor->line, offset);
        *cursor = {text, line, starts[line], 0};
    }
    // An offset inside the line end stands at the end of the line's text.
    offset = std::min(offset, line_text_end(text, cursor->line));
    // In locals: the text's bytes could alias the cursor's fields.
    size_t at = cursor->offset;
    uint32_t character = cursor->character;
    text_position position = {cursor->line, 0};
    while (at < offset) {
        // Most text is ASCII: a byte, a unit, in either encoding.
        if (text->buf[at] < 0x80) {
            at++;
            character++;
            continue;
        }
        character_size c = character_at(text, at);
        if (at + c.bytes > offset) {
            cursor->offset = at;
            cursor->character = character;
            position.character = character + (side == SIDE_END ? c.units : 0);
            return position;
        }
        at += c.bytes;
        character += c.units;
    }
    cursor->offset = at;
    cursor->character = character;
    position.character = character;
    return position;
}

text_position position_of_offset(const text_view* text, size_t offset, character_side side) {
    position_cursor cursor = position_cursor_start(text);
    return position_at(&cursor, offset, side);
}

size_t offset_of_position(const text_view* text, text_position position, character_side side) {
    const std::vector<uint32_t>& starts = text->lines->starts;
    if (position.line >= starts.size()) return text->size;
    size_t offset = starts[position.line];
    size_t end = line_text_end(text, position.line);
    uint32_t units = 0;
    while (offset < end && units < position.character) {
        character_size c = character_at(text, offset);
        if (units + c.units > position.character)
            return side == SIDE_END ? offset + c.bytes : offset;
        offset += c.bytes;
        units += c.units;
    }
    return offset;
}
