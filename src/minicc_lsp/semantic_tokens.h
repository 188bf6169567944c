// textDocument/semanticTokens/full: every token but the end, each with the
// legend's type of its class, one at a time in the order of the text.
#pragma once

#include <stddef.h>

#include "source_tokens.h"
#include "text_document.h"
#include "token_facts.h"

// The legend's types are the token classes, in the order of their values,
// up to the last with text: a token's type index is its class.
constexpr uint32_t semantic_token_types = TOKEN_CLASS_INVALID + 1;

struct semantic_token {
    byte_range bytes;
    ::token_class token_class;
};

struct semantic_tokens {
    const uint8_t* buf;
    source_tokens tokens;
};

semantic_tokens semantic_tokens_start(const text_document* document);

// The next token; false after the last.
bool semantic_token_next(semantic_tokens* tokens, semantic_token* next);
