/*
 * Answers questions about a token type from one constant table, which the lookup indexes by the
 * type's value; the spelling comes from the same row, and class names from a switch.
 */
#include "token_facts.h"

// One row a type, by value; the test beside it checks each row against the
// lexer and the type names.
static const token_fact facts[] = {
    {TOKEN_INVALID, nullptr, TOKEN_CLASS_INVALID},
    {TOKEN_EOF, nullptr, TOKEN_CLASS_END},
    {TOKEN_IDENTIFIER, nullptr, TOKEN_CLASS_VARIABLE},
    {TOKEN_CONSTANT, nullptr, TOKEN_CLASS_NUMBER},
    {TOKEN_INT, "int", TOKEN_CLASS_KEYWORD},
    {TOKEN_VOID, "void", TOKEN_CLASS_KEYWORD},
    {TOKEN_RETURN, "return", TOKEN_CLASS_KEYWORD},
    {TOKEN_IF, "if", TOKEN_CLASS_KEYWORD},
    {TOKEN_ELSE, "else", TOKEN_CLASS_KEYWORD},
    {TOKEN_LPAREN, "(", TOKEN_CLASS_OPERATOR},
    {TOKEN_RPAREN, ")", TOKEN_CLASS_OPERATOR},
    {TOKEN_LBRACE, "{", TOKEN_CLASS_OPERATOR},
    {TOKEN_RBRACE, "}", TOKEN_CLASS_OPERATOR},
    {TOKEN_SEMICOLON, ";", TOKEN_CLASS_OPERATOR},
};

// Rows must stay in the order of the type values, as the type is the index. A value past the last
// row gets the TOKEN_INVALID row.
const token_fact* token_fact_of(token_type type) {
    return (uint32_t)type < sizeof facts / sizeof facts[0] ? &facts[type] : &facts[TOKEN_INVALID];
}

// Null for the end, identifiers, constants and invalid tokens, so check before printing.
const char* token_spelling(token_type type) { return token_fact_of(type)->spelling; }

const char* token_class_name(::token_class token_class) {
    switch (token_class) {
    case TOKEN_CLASS_KEYWORD: return "keyword";
    case TOKEN_CLASS_NUMBER: return "number";
    case TOKEN_CLASS_VARIABLE: return "variable";
    case TOKEN_CLASS_OPERATOR: return "operator";
    case TOKEN_CLASS_INVALID: return "invalid";
    default: return "end";
    }
}
