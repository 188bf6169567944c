/*
 * Turns the line and character numbers of a request's JSON into byte offsets, each reader passing
 * on the false of the one it calls before it writes any offset.
 */
#include "range_json.h"

bool read_position(const json* value, text_position* position) {
    return json_uinteger(json_member(value, "line"), &position->line) &&
           json_uinteger(json_member(value, "character"), &position->character);
}

bool position_offset(const json* value, const text_view* text, character_side side,
                     size_t* offset) {
    text_position position;
    if (!read_position(value, &position)) return false;
    *offset = offset_of_position(text, position, side);
    return true;
}

bool range_offsets(const json* value, const text_view* text, size_t* start, size_t* end) {
    text_position from, to;
    if (!read_position(json_member(value, "start"), &from) ||
        !read_position(json_member(value, "end"), &to)) {
        return false;
    }
    if (to.line < from.line || (to.line == from.line && to.character < from.character)) {
        return false;
    }
    *start = offset_of_position(text, from, SIDE_START);
    *end = offset_of_position(text, to, SIDE_END);
    return true;
}
