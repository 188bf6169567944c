// The token listing of minicc-parse --tokens: one token a line in aligned
// columns, LINE:COLUMN TYPE 'TEXT', with the text escaped.
#pragma once

#include "lexer.h"
#include "source_place.h"
#include "stream_write.h"

struct token_list {
    stream_writer* out;
    place_cursor places;
    int place_width;  // the widest LINE:COLUMN this buffer can hold
};

// Sizes the place column from the buffer's line count and longest line, so
// the columns line up while the tokens are written as they come.
token_list token_list_start(stream_writer* out, const uint8_t* buf, int size);
void token_list_write(token_list* list, token token);
