// Parses one statement held in a string, prints its tree on standard error
// and lists its tokens on standard output. Usage: consumer [SOURCE]
#include <minicc/ast_print.h>
#include <minicc/lexer.h>
#include <minicc/parser.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    const char* source = argc > 1 ? argv[1] : "if (1) return 2 else return 3";
    const uint8_t* buf = (const uint8_t*)source;
    int size = (int)strlen(source);

    // A syntax error ends the run here, with a diagnostic and status 1.
    token_reader reader = {false, {}, {buf, 0, size}};
    statement* tree = parse_statement(&reader);
    print_statement(0, tree);

    // Tokens point into the source: each one's text is start up to end.
    lexer_state lexer = {buf, 0, size};
    for (;;) {
        token token = lexer_next_token(&lexer);
        printf("%s '%.*s'\n", token_type_str(token.type), (int)(token.end - token.start),
               (const char*)token.start);
        if (token.type == TOKEN_EOF || token.type == TOKEN_INVALID) break;
    }
    return 0;
}
