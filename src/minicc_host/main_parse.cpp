// minicc-parse: parses a file statement by statement and prints the tree of
// each (on standard error, or as JSON or Graphviz on standard output), or
// lists its tokens. A syntax error is reported at its place in the source.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "color_choice.h"
#include "command_line.h"
#include "minicc_version.h"
#include "parse_run.h"
#include "read_file.h"
#include "read_stdin.h"
#include "text_escape.h"

static const char usage[] =
    "usage: minicc-parse [--tokens | --trace] [--json | --dot] [-k [--max-errors=N]]\n"
    "                    [--color=auto|always|never] FILE\n";

static const char help[] =
    "Parses FILE statement by statement and prints the tree of each on standard\n"
    "error; FILE - reads standard input.\n"
    "\n"
    "  --tokens        list every token instead: LINE:COLUMN TYPE 'TEXT'\n"
    "  --trace         show the parse step by step instead, one step a line on\n"
    "                  standard output (with --json as JSON Lines)\n"
    "  --json          write the trees (or with --tokens the tokens) as one JSON\n"
    "                  document on standard output\n"
    "  --dot           write the trees as a Graphviz digraph on standard output\n"
    "  -k, --keep-going\n"
    "                  go on after an error: report every error and write the\n"
    "                  trees of all good statements\n"
    "  --max-errors=N  with -k, stop after N errors (default 20, 0 for no limit)\n"
    "  --color=WHEN    colour error reports: auto (a terminal, NO_COLOR unset),\n"
    "                  always or never\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

// Tree output goes out one character at a time; a full buffer turns that into
// few writes. exit() flushes it, on the fatal-check path too, so every byte
// arrives in order.
static char stderr_buffer[1 << 16];

struct command_line {
    bool tokens;
    bool trace;
    bool json;
    bool dot;
    bool keep_going;
    bool max_errors_given;
    uint32_t max_errors;
    color_choice color;
    const char* file;
};

static int usage_error(const char* problem, const char* argument) {
    return wrong_usage("minicc-parse", problem, argument, usage);
}

// A count of decimal digits that fits 32 bits.
static bool parse_count(const char* text, uint32_t* count) {
    uint64_t value = 0;
    if (*text == '\0') return false;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (uint64_t)(*p - '0');
        if (value > UINT32_MAX) return false;
    }
    *count = (uint32_t)value;
    return true;
}

// Returns -1 to go on, or the exit status of a run that ends here.
static int parse_command_line(int argc, char** argv, command_line* line) {
    bool options_end = false;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!options_end && arg[0] == '-' && arg[1] != '\0') {
            if (strcmp(arg, "--") == 0) {
                options_end = true;
            } else if (strcmp(arg, "--help") == 0) {
                printf("%s\n", usage);
                return write_stdout_text(help);
            } else if (strcmp(arg, "--version") == 0) {
                return write_stdout_text("minicc-parse " MINICC_VERSION "\n");
            } else if (strcmp(arg, "--tokens") == 0) {
                line->tokens = true;
            } else if (strcmp(arg, "--trace") == 0) {
                line->trace = true;
            } else if (strcmp(arg, "--json") == 0) {
                line->json = true;
            } else if (strcmp(arg, "--dot") == 0) {
                line->dot = true;
            } else if (strcmp(arg, "-k") == 0 || strcmp(arg, "--keep-going") == 0) {
                line->keep_going = true;
            } else if (strncmp(arg, "--max-errors=", 13) == 0 || strcmp(arg, "--max-errors") == 0) {
                // As getopt takes an option's value: joined by '=' or as the
                // next argument, whatever it looks like.
                const char* count = arg[12] == '=' ? arg + 13 : argv[++i];
                if (!count) return usage_error("--max-errors needs a count", nullptr);
                if (!parse_count(count, &line->max_errors)) {
                    return usage_error("--max-errors takes a count, not", count);
                }
                line->max_errors_given = true;
            } else if (strncmp(arg, "--color=", 8) == 0) {
                if (!parse_color_choice(arg + 8, &line->color)) {
                    return usage_error("--color takes auto, always or never, not", arg + 8);
                }
            } else {
                return usage_error("unknown option", arg);
            }
        } else if (line->file) {
            return usage_error("more than one FILE:", arg);
        } else {
            line->file = arg;
        }
    }
    if (!line->file) return usage_error("no FILE given", nullptr);
    if (line->json && line->dot) return usage_error("--json and --dot exclude each other", nullptr);
    if (line->tokens && line->dot) return usage_error("--dot draws trees, not --tokens", nullptr);
    if (line->tokens && line->trace) {
        return usage_error("--tokens and --trace exclude each other", nullptr);
    }
    if (line->trace && line->dot) return usage_error("--dot draws trees, not --trace", nullptr);
    if (line->max_errors_given && !line->keep_going) {
        return usage_error("--max-errors needs -k", nullptr);
    }
    return -1;
}

// A file name may hold any byte but NUL: the messages show it with its
// controls escaped. A file whose size reads as 0 is read on to its end, so
// that /proc's files parse as they read.
static int load_file(const char* file, uint8_t** buf) {
    char* name = shown_copy(file);
    if (!name) {
        fprintf(stderr, "read_file: cannot allocate the file's name\n");
        return -1;
    }
    int size = read_file_named(file, name, "minicc-parse", true, buf);
    free(name);
    return size;
}

int main(int argc, char** argv) {
    command_line line = {false,      false,  false, false, false, false, default_max_errors,
                         COLOR_AUTO, nullptr};
    int status = parse_command_line(argc, argv, &line);
    if (status >= 0) return status;

    setvbuf(stderr, stderr_buffer, _IOFBF, sizeof stderr_buffer);
    // What the runs write on standard output comes in blocks of their own
    // (stream_writer): a buffer of the stream's would only copy each again.
    setvbuf(stdout, nullptr, _IONBF, 0);
    bool from_stdin = strcmp(line.file, "-") == 0;
    static uint8_t* buf;  // every token points into it; static, so it stays reachable to the end
    int size = from_stdin ? read_stdin(&buf) : load_file(line.file, &buf);
    if (size < 0) return 1;
    // The size line comes first, before anything the run writes on standard
    // output, wherever the two streams go.
    fflush(stderr);

    parse_options options = {from_stdin ? "<stdin>" : line.file,
                             line.json  ? PARSE_OUTPUT_JSON
                             : line.dot ? PARSE_OUTPUT_DOT
                                        : PARSE_OUTPUT_TREE,
                             true,
                             use_color(line.color),
                             line.keep_going,
                             line.max_errors};
    status = line.tokens  ? tokens_run(buf, size, options, stdout)
             : line.trace ? trace_run(buf, size, options, stdout)
                          : parse_run(buf, size, options, stdout);
    if (status == 2) {
        fprintf(stderr, "minicc-parse: error: out of memory\n");
        status = 1;
    }

    status = stdout_written(status, 0);
    if (fflush(stderr) != 0 || ferror(stderr)) return 1;
    return status;
}
