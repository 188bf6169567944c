// minicc-parse: parses a file statement by statement and prints the tree of
// each on standard error. Usage: minicc-parse FILE
#include <stdio.h>
#include <string.h>

#include "ast_print.h"
#include "malloc.h"
#include "parser.h"
#include "read_file.h"

static const char usage[] = "usage: minicc-parse FILE\n";

// Tree output goes out one character at a time; a full buffer turns that into
// few writes. exit() flushes it, on the fatal-check path too, so every byte
// arrives in order.
static char stderr_buffer[1 << 16];

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(usage, stdout);
        return 0;
    }
    if (argc != 2) {
        fputs(usage, stderr);
        return 1;
    }
    setvbuf(stderr, stderr_buffer, _IOFBF, sizeof stderr_buffer);
    static uint8_t* buf;  // every token points into it; static, so it stays reachable to the end
    int size = read_file(argv[1], &buf);
    if (size < 0) return 1;

    // Each statement's tree is printed and then dropped, so a file of any
    // number of statements parses in the arena's fixed store.
    token_reader reader = {false, {}, {buf, 0, size}};
    while (peek(&reader).type != TOKEN_EOF) {
        statement* statement = parse_statement(&reader);
        print_statement(0, statement);
        malloc_class_arena_reset();
    }
    // The trees are this command's output: if they could not all be written
    // (standard error on a full disk), the run is no success. There is no
    // stream left to say so on; the status tells.
    if (fflush(stderr) != 0 || ferror(stderr)) return 1;
    return 0;
}
