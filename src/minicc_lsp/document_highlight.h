// textDocument/documentHighlight: on `if` or `else`, that `if` and its `else`.
#pragma once

#include <stddef.h>

#include "text_document.h"

struct keyword_pair {
    size_t count;  // 0, 1 (an if without an else) or 2
    byte_range keywords[2];
};

keyword_pair document_highlights(const text_document* document, size_t offset);
