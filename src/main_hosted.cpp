// minicc: lists the type of every token of a file on standard output, one
// name a line. Usage: minicc --lex FILE (the first argument is not used).
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "ast_print.h"
#include "lexer.h"
#include "read_file.h"

// Everything is written, or the run fails: a lost line of output must not
// pass for a complete listing.
static int flush_stdout(int status) {
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "write(stdout): %s\n", strerror(errno));
        return 1;
    }
    return status;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "argc != 3 %d %s\n", argc, argc >= 2 ? argv[1] : "(none)");
        return 1;
    }
    static uint8_t* buf;  // every token points into it; static, so it stays reachable to the end
    int size = read_file(argv[2], &buf);
    if (size < 0) return 1;

    lexer_state lexer_state = {buf, 0, size};
    for (;;) {
        token token = lexer_next_token(&lexer_state);
        puts(token_type_str(token.type));
        if (token.type == TOKEN_INVALID) return flush_stdout(1);
        if (token.type == TOKEN_EOF) return flush_stdout(0);
    }
}
