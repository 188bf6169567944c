// textDocument/documentHighlight: on `if` or `else`, that `if` and its `else`.
#pragma once

#include <stddef.h>

#include "json_rpc.h"
#include "text_document.h"

json document_highlights(const text_document* document, position_encoding encoding, size_t offset);
