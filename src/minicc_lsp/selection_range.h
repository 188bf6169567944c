// textDocument/selectionRange: for a position, its token, then each
// statement around it, innermost first.
#pragma once

#include <stddef.h>

#include <vector>

#include "text_document.h"

// The ranges around offset, innermost first; the first is the token there,
// or the empty range at offset between tokens.
std::vector<byte_range> selection_chain(const text_document* document, size_t offset);
