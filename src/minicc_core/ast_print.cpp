#include "ast_print.h"

#include "assert_hosted.h"
#include "printf.h"

// Two blanks a level, none for a level <= 0. One copy, out of line: inlined, it ran 1/4 slower.
__attribute__((noinline)) static void print_indent(int indent) {
    for (int level = indent; level > 0; level--) {
        print_char(' ');
        print_char(' ');
    }
}

// The name tables are indexed by the enumerators' values. The bound checks
// compare as unsigned, so that no value outside a table reads a row; the
// check's report spells the row count out as this macro does, a[0] and all.
// clang-format off
#define countof(a) ((sizeof (a)) / (sizeof (a[0])))  // NOLINT(bugprone-macro-parentheses)
// clang-format on
const char* statement_type_str(statement_type type) {
    static const char* const map[] = {
        "STATEMENT_RETURN",
        "STATEMENT_IF_ELSE",
    };
    assert_hosted(((int)type) < countof(map));
    return map[type];
}

const char* token_type_str(token_type type) {
    // clang-format off
    static const char* const map[] = {
        "TOKEN_INVALID",    "TOKEN_EOF",
        "TOKEN_IDENTIFIER", "TOKEN_CONSTANT",
        "TOKEN_INT",        "TOKEN_VOID",
        "TOKEN_RETURN",     "TOKEN_IF",
        "TOKEN_ELSE",       "TOKEN_LPAREN",
        "TOKEN_RPAREN",     "TOKEN_LBRACE",
        "TOKEN_RBRACE",     "TOKEN_SEMICOLON",
    };
    // clang-format on
    // A name for every enumerator: the driver's whole output is these names,
    // so a missing one would misname tokens.
    static_assert(countof(map) == TOKEN_SEMICOLON + 1, "one name for each token type");
    assert_hosted(((int)type) < countof(map));
    return map[type];
}

// A fixed text, which holds no directive, at the given level.
static void print_line(int indent, const char* text) {
    print_indent(indent);
    _printf(text);
}

void print_token(int indent, token token) {
    print_indent(indent);
    _printf("type=%s str=", token_type_str(token.type));
    for (const uint8_t* bufi = token.start; bufi < token.end; bufi++) print_char((char)*bufi);
    print_char('\n');
}

void print_expression(int indent, expression* expression) {
    print_line(indent, "token=(\n");
    print_token(indent + 1, expression->constant);
    print_line(indent, ")\n");
}

void print_return(int indent, statement_return* statement_return) {
    print_line(indent, "expression=(\n");
    print_expression(indent + 1, statement_return->expression);
    print_line(indent, ")\n");
}

void print_if_else(int indent, statement_if_else* statement_if_else) {
    print_line(indent, "expression=(\n");
    print_expression(indent + 1, statement_if_else->expression);
    print_line(indent, ")\n");
    print_line(indent, "statement_if=(\n");
    print_statement(indent + 1, statement_if_else->statement_if);
    print_line(indent, ")\n");
    print_line(indent, "statement_else=(\n");
    if (statement_if_else->statement_else) {
        print_statement(indent + 1, statement_if_else->statement_else);
    } else {
        print_line(indent + 1, "nullptr\n");
    }
    print_line(indent, ")\n");
}

// The default case guards a type that has a name in the table but no case here.
void print_statement(int indent, statement* statement) {
    print_indent(indent);
    _printf("statement type=%s (\n", statement_type_str(statement->type));
    switch (statement->type) {
    case STATEMENT_RETURN: print_return(indent + 1, statement->statement_return); break;
    case STATEMENT_IF_ELSE: print_if_else(indent + 1, statement->statement_if_else); break;
    default: assert_hosted_fail(false);
    }
    print_line(indent, ")\n");
}
