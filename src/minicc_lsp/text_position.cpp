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

// A line starts after a LF, and after a CR that no LF follows: at offset
// (from 1), as the bytes just before and at it say.
static bool starts_line(const uint8_t* buf, size_t size, size_t offset) {
    uint8_t before = buf[offset - 1];
    return before == '\n' || (before == '\r' && (offset == size || buf[offset] != '\n'));
}

void line_index_update(line_index* lines, const uint8_t* buf, size_t size, size_t start,
                       size_t old_end, size_t new_end) {
    std::vector<uint32_t>& starts = lines->starts;
    // No start at all: the text is being indexed for the first time.
    if (starts.empty()) return line_index_build(lines, buf, size);
    // The starts in [start, old_end] hang on the bytes the change touched;
    // starts[0] stays.
    auto first = std::lower_bound(starts.begin() + 1, starts.end(), (uint32_t)start);
    auto last = std::upper_bound(first, starts.end(), (uint32_t)old_end);
    uint32_t moved_by = (uint32_t)(new_end - old_end);  // modulo 2^32, as the offsets are kept
    for (auto it = last; it != starts.end(); ++it) *it += moved_by;
    size_t at = (size_t)(first - starts.begin());
    size_t old_count = (size_t)(last - first);
    size_t count = 0;
    for (size_t p = start > 0 ? start : 1; p <= new_end; p++) count += starts_line(buf, size, p);
    if (count < old_count) {
        starts.erase(starts.begin() + (ptrdiff_t)(at + count),
                     starts.begin() + (ptrdiff_t)(at + old_count));
    } else if (count > old_count) {
        starts.insert(starts.begin() + (ptrdiff_t)(at + old_count), count - old_count, 0);
    }
    for (size_t p = start > 0 ? start : 1; p <= new_end; p++) {
        if (starts_line(buf, size, p)) starts[at++] = (uint32_t)p;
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
