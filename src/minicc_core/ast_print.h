// Names of token and statement types, and the indented rendering of a syntax
// tree: one element per line, two blanks a level. Everything goes out one
// character at a time: blanks, token text and line ends through the output
// hook, fixed texts through _printf, so both keep the order of the calls.
#pragma once

#include "ast.h"
#include "lexer.h"

// The enumerator's own name, static text; any other value ends the run.
const char* token_type_str(token_type type);
const char* statement_type_str(statement_type type);

// A negative indent writes no blanks for its levels; nested elements still
// count up from it.
// One line: the type's name, then the text byte for byte, unquoted.
void print_token(int indent, token token);
void print_expression(int indent, expression* expression);
void print_return(int indent, statement_return* statement_return);
void print_if_else(int indent, statement_if_else* statement_if_else);
void print_statement(int indent, statement* statement);
