// textDocument/formatting: the edits that turn a document into the text
// minicc-format writes for it.
#pragma once

#include <string>

#include "json_rpc.h"
#include "text_document.h"

// The TextEdit list into *edits (empty when the text is already formatted);
// false with *problem set for a document that cannot be formatted (it has an
// error: the first one's message) or when memory runs out.
bool format_edits(const text_document* document, position_encoding encoding, json* edits,
                  std::string* problem);
