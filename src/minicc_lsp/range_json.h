// The protocol's Position and Range objects, to and from byte offsets.
#pragma once

#include <stddef.h>

#include "json_rpc.h"
#include "text_position.h"

json position_json(text_position position);

// The range of bytes [start, end), widened to whole characters; for ranges
// met in increasing order of their starts.
json range_json(position_cursor* cursor, size_t start, size_t end);
json range_json(const text_view* text, size_t start, size_t end);

// A Position's offset; false if value is not a Position. Past a line's end
// or the text's it is clamped; inside a character it goes to side.
bool position_offset(const json* value, const text_view* text, character_side side, size_t* offset);

// A Range's offsets, start <= end, each widened to a whole character; false
// if value is not a Range or its end is before its start.
bool range_offsets(const json* value, const text_view* text, size_t* start, size_t* end);
