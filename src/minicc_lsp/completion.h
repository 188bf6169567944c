// textDocument/completion and textDocument/definition: the keywords that may
// stand at a place, and the other keyword of an if statement's pair.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "json_rpc.h"
#include "text_document.h"

// The keywords that may stand at offset, as a set of bits 1 << token_type:
// `if` and `return` where a statement may start, `else` where an open `if`
// could take one. The word the cursor is in or just after is left out, as
// it is the one being typed.
uint32_t keywords_at(const uint8_t* buf, size_t size, size_t offset);

// A CompletionItem list of the keywords, as snippets where the client takes
// them (`if ($1) $0`, `return $0`, `else $0`), else as plain text.
json completion_items(uint32_t keywords, bool snippets);

// The Location of the `if` of an `else` at offset, or of the `else` of an
// `if` there; null elsewhere.
json definition(const text_document* document, position_encoding encoding, size_t offset);
