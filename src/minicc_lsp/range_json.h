// The protocol's Position and Range objects of a request, read as byte
// offsets.
#pragma once

#include <stddef.h>

#include "json_rpc.h"
#include "text_position.h"

// A Position as the client counts it; false if value is not a Position.
bool read_position(const json* value, text_position* position);

// A Position's offset; false if value is not a Position. Past a line's end
// or the text's it is clamped; inside a character it goes to side.
bool position_offset(const json* value, const text_view* text, character_side side, size_t* offset);

// A Range's offsets, start <= end, each widened to a whole character; false
// if value is not a Range or its end is before its start.
bool range_offsets(const json* value, const text_view* text, size_t* start, size_t* end);
