// minicc: lists the type of every token of a file on standard output, one
// name a line. Usage: minicc --lex FILE (the first argument is not used).
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "ast_print.h"
#include "lexer.h"
#include "read_file.h"

// The listing is built in one buffer and written a block at a time: one
// write(2) per block instead of a stdio call per token. Each name is copied
// as a fixed 32-byte chunk from a padded copy; the tokens come from the lexer
// a run at a time, so the buffer keeps room for a whole run beyond its block.
constexpr int name_chunk = 32;
constexpr int out_block = 1 << 17;
constexpr int token_run = 512;

static char out_buffer[out_block + token_run * name_chunk];
static int out_length;

// A name and its line end, padded to a whole chunk; the chunk's last byte
// holds the line's length, so that one row gives both. That byte is copied
// out with the rest and lies past the line, where the next line's copy or
// the end of the output leaves it unwritten.
struct name_line {
    char text[name_chunk];
};
constexpr int name_length_at = name_chunk - 1;

constexpr int token_type_count = TOKEN_SEMICOLON + 1;
static name_line name_lines[token_type_count];

// The names are token_type_str's own, copied once; the longest with its line
// end is 17 bytes.
static void make_name_lines() {
    for (int type = 0; type < token_type_count; type++) {
        const char* name = token_type_str((token_type)type);
        int length = (int)strlen(name);
        memcpy(name_lines[type].text, name, length);
        name_lines[type].text[length] = '\n';
        name_lines[type].text[name_length_at] = (char)(length + 1);
    }
}

// Everything is written, or the run fails: a lost line of output must not
// pass for a complete listing.
static bool write_out() {
    const char* p = out_buffer;
    int left = out_length;
    while (left > 0) {
        ssize_t written = write(STDOUT_FILENO, p, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that takes nothing has no errno of its own.
            if (written == 0) errno = EIO;
            fprintf(stderr, "write(stdout): %s\n", strerror(errno));
            return false;
        }
        p += written;
        left -= (int)written;
    }
    out_length = 0;
    return true;
}

// The names of a run of tokens. The position is kept in a local, not in
// out_length: a store into the buffer could be a store into any global, so
// the compiler would have to write it back and load it again for each name.
static void put_names(const token* tokens, int count) {
    char* out = out_buffer + out_length;
    for (const token* t = tokens; t < tokens + count; t++) {
        token_type type = t->type;
        // token_type_str ends the run on a type that has no name, as it
        // would if it were called here.
        if (type >= token_type_count) token_type_str(type);
        const char* line = name_lines[type].text;
        memcpy(out, line, name_chunk);
        out += (uint8_t)line[name_length_at];
    }
    out_length = (int)(out - out_buffer);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "argc != 3 %d %s\n", argc, argc >= 2 ? argv[1] : "(none)");
        return 1;
    }
    static uint8_t* buf;  // every token points into it; static, so it stays reachable to the end
    int size = read_file(argv[2], &buf);
    if (size < 0) return 1;

    make_name_lines();
    lexer_state lexer_state = {buf, 0, size};
    static token tokens[token_run];
    for (;;) {
        // A run ends with the first TOKEN_INVALID or TOKEN_EOF, if any.
        int count = lexer_next_tokens(&lexer_state, tokens, token_run);
        put_names(tokens, count);
        token_type last = tokens[count - 1].type;
        if (last == TOKEN_INVALID) {
            write_out();
            return 1;
        }
        if (last == TOKEN_EOF) return write_out() ? 0 : 1;
        if (out_length >= out_block && !write_out()) return 1;
    }
}
