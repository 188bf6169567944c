// textDocument/hover: the token under the cursor (its type, text and place;
// for `else`, the place of the `if` it belongs to), and the innermost
// statement there (its type and range). Places are minicc's: line and column
// from 1, in bytes, as the commands report them.
#pragma once

#include <stddef.h>

#include <string>

#include "text_document.h"

struct hover_text {
    std::string text;  // plain text
    byte_range bytes;  // of the token, else of the statement
};

// false where there is neither a token nor a statement.
bool hover_at(const text_document* document, size_t offset, hover_text* hover);
