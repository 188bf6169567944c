#include "parser.h"

#include "assert_hosted.h"
#include "malloc.h"
#include "printf.h"

// The lexer is called only while no token is cached: each token is lexed once.
token peek(token_reader* reader) {
    if (!reader->have_token) {
        reader->token = lexer_next_token(&reader->lexer_state);
        reader->have_token = true;
    }
    return reader->token;
}

// The cached copy stays in place but no longer counts.
token consume(token_reader* reader) {
    ::token token = peek(reader);
    reader->have_token = false;
    return token;
}

// Only the type is compared; a token of another type stays cached for the
// next operation.
bool match_type(token_reader* reader, ::token_type token_type) {
    if (peek(reader).type != token_type) return false;
    consume(reader);
    return true;
}

// The token is consumed whatever its type, so a failed expectation leaves the
// reader empty.
//
// A wrong token writes both types as numbers before the check ends the run.
token expect_type(token_reader* reader, ::token_type token_type) {
    ::token token = consume(reader);
    if (token.type != token_type) {
        _printf("token.type=%d token_type=%d\n", token.type, token_type);
    }
    assert_hosted(token.type == token_type);
    return token;
}

expression* parse_expression(token_reader* reader) {
    auto* expression = (::expression*)malloc_class_arena(sizeof(::expression));
    expression->constant = expect_type(reader, TOKEN_CONSTANT);
    return expression;
}

statement_return* parse_statement_return(token_reader* reader) {
    expression* expression = parse_expression(reader);
    auto* statement_return = (::statement_return*)malloc_class_arena(sizeof(::statement_return));
    statement_return->expression = expression;
    return statement_return;
}

// if_depth, the number of open if statements, travels down the recursion.
static statement* parse_statement(token_reader* reader, int if_depth);

static statement_if_else* parse_statement_if_else(token_reader* reader, int if_depth) {
    auto* statement_if_else = (::statement_if_else*)malloc_class_arena(sizeof(::statement_if_else));
    expect_type(reader, TOKEN_LPAREN);
    expression* expression = parse_expression(reader);
    expect_type(reader, TOKEN_RPAREN);
    statement* statement_if = parse_statement(reader, if_depth);
    // Testing at once gives an else to the innermost open if.
    statement* statement_else = nullptr;
    if (match_type(reader, TOKEN_ELSE)) statement_else = parse_statement(reader, if_depth);
    statement_if_else->expression = expression;
    statement_if_else->statement_if = statement_if;
    statement_if_else->statement_else = statement_else;
    return statement_if_else;
}

static statement* parse_statement(token_reader* reader, int if_depth) {
    auto* statement = (::statement*)malloc_class_arena(sizeof(::statement));
    if (match_type(reader, TOKEN_IF)) {
        assert_hosted(if_depth < max_if_nesting);
        statement->type = STATEMENT_IF_ELSE;
        statement->statement_if_else = parse_statement_if_else(reader, if_depth + 1);
    } else if (match_type(reader, TOKEN_RETURN)) {
        statement->type = STATEMENT_RETURN;
        statement->statement_return = parse_statement_return(reader);
    } else {
        _printf("token_type=%d\n", peek(reader).type);
        assert_hosted_fail("expected statement");
    }
    return statement;
}

statement* parse_statement(token_reader* reader) { return parse_statement(reader, 0); }

statement_if_else* parse_statement_if_else(token_reader* reader) {
    return parse_statement_if_else(reader, 1);
}

// The grammar read above is written out once, at the top of
// src/minicc_tools/statement_reader.h; the places of the checks in this file
// are part of the diagnostics, so comments go here, below them.
