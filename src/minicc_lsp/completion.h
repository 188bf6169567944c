// textDocument/completion and textDocument/definition: the keywords that may
// stand at a place, and the other keyword of an if statement's pair.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "text_document.h"

// The keywords that may stand at offset, as a set of bits 1 << token_type:
// `if` and `return` where a statement may start, `else` where an open `if`
// could take one. The word the cursor is in or just after is left out, as
// it is the one being typed. parsed, the document of the text or null, gives
// a place before offset to read from, not the text's start.
uint32_t keywords_at(const uint8_t* buf, size_t size, size_t offset, const minicc_document* parsed);

// A keyword to offer, with the text it puts in: a snippet (`if ($1) $0`,
// `return $0`, `else $0`) where the client takes them, else the keyword.
struct completion_item {
    const char* label;
    std::string insert_text;
    bool snippet;
};

// The items of the keywords, in the order if, else, return; returns their count.
size_t completion_items(uint32_t keywords, bool snippets, completion_item items[3]);

// The bytes of the `if` of an `else` at offset, or of the `else` of an `if`
// there; false elsewhere.
bool definition_of(const text_document* document, size_t offset, byte_range* found);
