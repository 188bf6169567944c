// The token reader, one token of look-ahead over the lexer, and the
// recursive-descent statement parser over it. The statement grammar it reads
// is written out once, at the top of src/minicc_tools/statement_reader.h.
#pragma once

#include "ast.h"
#include "lexer.h"

// Set up with have_token false and a lexer state at offset 0 of the source.
struct token_reader {
    bool have_token;  // token holds a token lexed and not yet consumed
    ::token token;
    ::lexer_state lexer_state;
};

token peek(token_reader* reader);
token consume(token_reader* reader);
// Takes the next token only if it has the given type.
bool match_type(token_reader* reader, ::token_type token_type);
// Takes the next token; any other type than the given one ends the run.
token expect_type(token_reader* reader, ::token_type token_type);

// The deepest nesting of if statements that the parser accepts; a deeper one
// ends the run, long before the call stack or the arena would run out.
constexpr int max_if_nesting = 1000;

// Each parses one construct into records of the class arena and never
// returns null: a syntax error writes a diagnostic and ends the run.
// parse_statement_if_else starts after the `if`, parse_statement_return
// after the `return`.
statement* parse_statement(token_reader* reader);
statement_if_else* parse_statement_if_else(token_reader* reader);
statement_return* parse_statement_return(token_reader* reader);
expression* parse_expression(token_reader* reader);
