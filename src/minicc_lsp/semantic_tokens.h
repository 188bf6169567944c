// textDocument/semanticTokens/full: every token but the end, by the legend's
// types.
#pragma once

#include "json_rpc.h"
#include "text_document.h"

// The legend the server announces: tokenTypes and (no) tokenModifiers.
json semantic_tokens_legend();

// The SemanticTokens result: {"data": [...]}, five integers a token.
json semantic_tokens_full(const text_document* document, position_encoding encoding);
