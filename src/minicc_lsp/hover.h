// textDocument/hover: the token under the cursor (its type, text and place;
// for `else`, the place of the `if` it belongs to), and the innermost
// statement there (its type and range). Places are minicc's: line and column
// from 1, in bytes, as the commands report them.
#pragma once

#include <stddef.h>

#include "json_rpc.h"
#include "text_document.h"

// A Hover, or null where there is neither a token nor a statement.
json hover(const text_document* document, position_encoding encoding, size_t offset);
