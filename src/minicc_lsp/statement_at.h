// The innermost good statement that holds a byte offset.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "document.h"
#include "lexer.h"

// The index of the innermost statement whose bytes, from its first token to
// just after its last, hold offset (its end counts: the cursor after a
// statement still stands on it); -1 if none does.
int32_t statement_at(const minicc_document* document, size_t offset);

// The if statement whose `if` (keyword TOKEN_IF) or `else` (TOKEN_ELSE)
// keyword starts at offset; -1 if none does.
int32_t if_statement_of_keyword(const minicc_document* document, uint32_t keyword, size_t offset);
