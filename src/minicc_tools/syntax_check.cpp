/*
 * Reads one statement by recursive descent and keeps the first error as a value, then turns that
 * error into a message. The public check_statement sets up a checker, and the static one of the
 * same name walks the tokens, calling itself for each branch. A false result stops every level
 * above it, so the error stored at the failure is what the caller gets. The message functions work
 * from that record alone.
 */
#include "syntax_check.h"

#include <stdio.h>

#include "ast_print.h"
#include "parser.h"
#include "text_escape.h"

// Only peek, consume and match_type are used: none of them can fail.
struct checker {
    token_reader reader;
    syntax_error error;
};

// Returns false so that a caller can record the error and stop in one return statement.
static bool fail(checker* c, syntax_error_kind kind, syntax_context context, token_type expected,
                 token found) {
    c->error = {kind, context, expected, found};
    return false;
}

// As expect_type: the token is taken whatever its type.
static bool check_token(checker* c, token_type expected, syntax_context context) {
    token token = consume(&c->reader);
    if (token.type == expected) return true;
    return fail(c, SYNTAX_EXPECTED_TOKEN, context, expected, token);
}

// if_depth counts the open if statements, as the parser counts them.
static bool check_statement(checker* c, int if_depth, syntax_context context) {
    // The recursion looks for an else before it returns, so in `if (1) if (2) return 3 else return
    // 4` the inner if takes the else. Both branches count one level deeper, so an `else if` chain
    // uses up the limit as well.
    if (match_type(&c->reader, TOKEN_IF)) {
        if (if_depth >= max_if_nesting) {
            // The `if` is already taken here, so it is read from the reader; a peek would give the
            // token after it.
            return fail(c, SYNTAX_NESTING, context, TOKEN_IF, c->reader.token);
        }
        // The && chain keeps source order and ends at the first failure, so no later step
        // overwrites the error.
        return check_token(c, TOKEN_LPAREN, CONTEXT_IF) &&
               check_token(c, TOKEN_CONSTANT, CONTEXT_LPAREN) &&
               check_token(c, TOKEN_RPAREN, CONTEXT_CONDITION) &&
               check_statement(c, if_depth + 1, CONTEXT_THEN) &&
               (!match_type(&c->reader, TOKEN_ELSE) ||
                check_statement(c, if_depth + 1, CONTEXT_ELSE));
    }
    if (match_type(&c->reader, TOKEN_RETURN)) return check_token(c, TOKEN_CONSTANT, CONTEXT_RETURN);
    // TOKEN_INVALID only fills the field: the message for this kind does not read expected.
    return fail(c, SYNTAX_EXPECTED_STATEMENT, context, TOKEN_INVALID, peek(&c->reader));
}

syntax_error check_statement(const uint8_t* buf, int size, int offset) {
    checker c = {{false, {}, {buf, offset, size}}, {SYNTAX_NONE, CONTEXT_START, TOKEN_INVALID, {}}};
    // The result can be dropped, since error stays SYNTAX_NONE unless fail has set it.
    check_statement(&c, 0, CONTEXT_START);
    return c.error;
}

// The spelling of each token type that has one, by type; null for the rest.
static const char* spelling(token_type type) {
    switch (type) {
    case TOKEN_INT: return "int";
    case TOKEN_VOID: return "void";
    case TOKEN_RETURN: return "return";
    case TOKEN_IF: return "if";
    case TOKEN_ELSE: return "else";
    case TOKEN_LPAREN: return "(";
    case TOKEN_RPAREN: return ")";
    case TOKEN_LBRACE: return "{";
    case TOKEN_RBRACE: return "}";
    case TOKEN_SEMICOLON: return ";";
    default: return nullptr;
    }
}

void describe_token(token token, char* out, int capacity) {
    const char* kind = "";
    switch (token.type) {
    case TOKEN_EOF: snprintf(out, (size_t)capacity, "the end of the file"); return;
    case TOKEN_IDENTIFIER: kind = "identifier "; break;
    case TOKEN_CONSTANT: kind = "constant "; break;
    case TOKEN_INVALID: kind = "invalid token "; break;
    default: break;
    }
    // At most 159 characters of token text come back, so with the longest kind (14) and two quotes
    // the result is at most 175, which fits the 200 bytes of syntax_error_message.
    char text[160];
    escape_into(token.start, token.end, text, sizeof text);
    snprintf(out, (size_t)capacity, "%s'%s'", kind, text);
}

// Each text brings its own leading space, so the empty one leaves no gap before the comma.
static const char* context_text(syntax_context context) {
    switch (context) {
    case CONTEXT_IF: return " after 'if'";
    case CONTEXT_LPAREN: return " as the condition";
    case CONTEXT_CONDITION: return " after the condition";
    case CONTEXT_THEN: return " after the condition";
    case CONTEXT_ELSE: return " after 'else'";
    case CONTEXT_RETURN: return " after 'return'";
    default: return "";
    }
}

void syntax_error_message(syntax_error error, char* out) {
    char found[200];
    describe_token(error.found, found, sizeof found);
    const char* context = context_text(error.context);
    switch (error.kind) {
    case SYNTAX_EXPECTED_STATEMENT:
        snprintf(out, syntax_message_capacity,
                 "expected a statement ('if' or 'return')%s, found %s", context, found);
        return;
    case SYNTAX_EXPECTED_TOKEN:
        // A constant has no spelling, and the null that spelling returns for it must not reach %s.
        if (error.expected == TOKEN_CONSTANT) {
            snprintf(out, syntax_message_capacity, "expected a constant%s, found %s", context,
                     found);
        } else {
            snprintf(out, syntax_message_capacity, "expected '%s'%s, found %s",
                     spelling(error.expected), context, found);
        }
        return;
    case SYNTAX_NESTING:
        snprintf(out, syntax_message_capacity,
                 "more than %d 'if' statements open inside one another", max_if_nesting);
        return;
    default: snprintf(out, syntax_message_capacity, "no syntax error"); return;
    }
}
