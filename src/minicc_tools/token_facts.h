// What the tools know of each token type besides its name: how a message
// spells it, and its class, by which the page colours a token and the
// language server names its semantic token type.
#pragma once

#include <stdint.h>

#include "lexer.h"

enum token_class : uint32_t {
    TOKEN_CLASS_KEYWORD = 0,   // int void return if else
    TOKEN_CLASS_NUMBER = 1,    // constants
    TOKEN_CLASS_VARIABLE = 2,  // identifiers
    TOKEN_CLASS_OPERATOR = 3,  // ( ) { } ;
    TOKEN_CLASS_INVALID = 4,
    TOKEN_CLASS_END = 5,  // the end of the input, which has no text
};

struct token_fact {
    token_type type;
    const char* spelling;  // the text of a keyword or punctuation token; null for the rest
    ::token_class token_class;
};

// The row of a type of the lexer's, 0 to 13.
const token_fact* token_fact_of(token_type type);
const char* token_spelling(token_type type);
// "keyword", "number", "variable", "operator", "invalid" or "end".
const char* token_class_name(::token_class token_class);
