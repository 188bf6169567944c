// minicc-format: lays each source file out one way (source_format.h) and
// writes it on standard output, lists the files that would change (--check),
// or rewrites them in place (-i). A file with errors is reported, never
// formatted, unless --fix mends every one of them first.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "color_choice.h"
#include "command_line.h"
#include "error_message.h"
#include "error_report.h"
#include "minicc_version.h"
#include "read_source.h"
#include "replace_file.h"
#include "source_fix.h"
#include "source_format.h"
#include "source_place.h"
#include "statement_reader.h"
#include "text_escape.h"

static const char usage[] =
    "usage: minicc-format [--check | -i] [--fix] [--color=auto|always|never] [FILE...]\n";

static const char help[] =
    "Lays out each FILE one way, one statement a line and 4 blanks a level, and\n"
    "writes it on standard output; no FILE or - reads standard input. A file with\n"
    "errors is not formatted: its errors are reported on standard error.\n"
    "\n"
    "  --check         write only the names of the files that would change, one\n"
    "                  a line; status 1 if any would\n"
    "  -i              rewrite each FILE that changes in place\n"
    "  --fix           apply every fix of a file with errors first, as the error\n"
    "                  reports show them, then lay it out; a file with an error\n"
    "                  that has no fix is reported and left alone\n"
    "  --color=WHEN    colour error reports: auto (a terminal, NO_COLOR unset),\n"
    "                  always or never\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

static char stdout_buffer[1 << 16];
static char stderr_buffer[1 << 16];

enum format_mode : uint32_t {
    MODE_PRINT = 0,     // the formatted text on standard output
    MODE_CHECK = 1,     // the names of the files that would change
    MODE_IN_PLACE = 2,  // each changed file rewritten
};

struct command_line {
    format_mode mode;
    color_choice color;
    bool any_file;
    bool check;
    bool in_place;
    bool fix;
};

static int usage_error(const char* problem, const char* argument) {
    return wrong_usage("minicc-format", problem, argument, usage);
}

static bool is_file_argument(const char* arg, bool options_end) {
    return options_end || arg[0] != '-' || arg[1] == '\0';
}

// Returns -1 to go on, or the exit status of a run that ends here. The
// FILEs stay in argv, to be picked out again by is_file_argument.
static int parse_command_line(int argc, char** argv, command_line* line) {
    bool options_end = false;
    bool any_stdin = false;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (is_file_argument(arg, options_end)) {
            line->any_file = true;
            any_stdin = any_stdin || strcmp(arg, "-") == 0;
        } else if (strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (strcmp(arg, "--help") == 0) {
            printf("%s\n", usage);
            return write_stdout_text(help);
        } else if (strcmp(arg, "--version") == 0) {
            return write_stdout_text("minicc-format " MINICC_VERSION "\n");
        } else if (strcmp(arg, "--check") == 0) {
            line->check = true;
        } else if (strcmp(arg, "-i") == 0) {
            line->in_place = true;
        } else if (strcmp(arg, "--fix") == 0) {
            line->fix = true;
        } else if (strncmp(arg, "--color=", 8) == 0) {
            if (!parse_color_choice(arg + 8, &line->color)) {
                return usage_error("--color takes auto, always or never, not", arg + 8);
            }
        } else {
            return usage_error("unknown option", arg);
        }
    }
    if (line->check && line->in_place)
        return usage_error("--check and -i exclude each other", nullptr);
    if (line->in_place && !line->any_file) return usage_error("-i needs a FILE", nullptr);
    if (line->in_place && any_stdin) {
        return usage_error("-i rewrites files, not standard input:", "-");
    }
    line->mode = line->check ? MODE_CHECK : line->in_place ? MODE_IN_PLACE : MODE_PRINT;
    return -1;
}

// Every error as minicc-parse -k reports it: each located report with its
// note, up to the same error limit and its closing line. With only_unfixed,
// the errors that have a fix are left out (and not counted); returns how
// many errors were read and how many of them have a fix.
struct error_counts {
    size_t errors;
    size_t fixed;
};

static error_counts write_errors(const char* name, const uint8_t* buf, int size, bool color,
                                 bool only_unfixed) {
    statement_reader reader = statement_reader_start(buf, size);
    place_cursor places = place_cursor_start(buf);
    statement_read read;
    error_counts counts = {0, 0};
    uint32_t written = 0;
    bool stopped = false;
    while (read_statement(&reader, &read)) {
        if (read.result == READ_GOOD) continue;
        reported_error error;
        report_of_read(&read, buf, size, &places, &error);
        counts.errors++;
        if (error.fix_count) counts.fixed++;
        if (stopped || (only_unfixed && error.fix_count)) continue;
        if (written == default_max_errors) {
            write_too_many_errors(stderr, name, default_max_errors, color);
            // The rest is read only to be counted.
            stopped = true;
            if (!only_unfixed) break;
            continue;
        }
        written++;
        write_reported_error(stderr, name, buf, size, &error, color);
    }
    return counts;
}

// --fix: the source with every fix applied, in rounds, or null when errors
// are left that no fix mends, which are reported (those of the source
// itself that have none, else those of the fixed text), with how many
// fixes would have applied.
static uint8_t* fixed_text(const char* name, const uint8_t* buf, size_t* size, bool color) {
    fixed_source fixed;
    fix_source(buf, *size, &fixed);
    if (fixed.status == FIX_NO_MEMORY) {
        fprintf(stderr, "minicc-format: %s: out of memory\n", name);
        return nullptr;
    }
    if (fixed.status == FIX_ERRORS_LEFT) {
        error_counts counts = write_errors(name, buf, (int)*size, color, true);
        size_t unfixed = counts.errors - counts.fixed;
        // Every error of the source has a fix, yet the fixes bring to light
        // one that has none (`if 1) x` takes its '(', and then 'x' is no
        // statement): those are reported where they stand in the fixed text.
        const char* where = "";
        if (unfixed == 0) {
            counts = write_errors(name, (const uint8_t*)fixed.text, (int)fixed.length, color, true);
            unfixed = counts.errors - counts.fixed;
            where = " in the fixed text";
        }
        char* shown = shown_copy(name);
        fprintf(stderr,
                "%s: error: %zu error%s without a fix%s; %zu fix%s would apply, none was "
                "written\n",
                shown ? shown : name, unfixed, unfixed == 1 ? "" : "s", where, fixed.fixes,
                fixed.fixes == 1 ? "" : "es");
        free(shown);
        free(fixed.text);
        return nullptr;
    }
    *size = fixed.length;
    return (uint8_t*)fixed.text;
}

// Formats one file (path null: standard input) as the mode says; the exit
// status of this file. A write to standard output that fails sets
// *stdout_errno if it is still 0: a failed write may leave nothing for the
// next flush to fail on, so its cause is kept from the write itself.
static int format_file(const char* path, format_mode mode, bool fix, bool color,
                       int* stdout_errno) {
    const char* name = path ? path : "<stdin>";
    uint8_t* buf = nullptr;
    size_t size = 0;
    // A file name may hold any byte but NUL: messages show its controls escaped.
    char* shown_path = path ? shown_copy(path) : nullptr;
    if (path && !shown_path) {
        fprintf(stderr, "minicc-format: cannot allocate the file's name\n");
        return 1;
    }
    // A FIFO would block the read until someone wrote to it, for a file
    // that -i refuses in the end anyway.
    if (mode == MODE_IN_PLACE && !may_replace(path)) {
        free(shown_path);
        return 1;
    }
    file_state read_state;
    bool loaded = read_source(path, shown_path, &buf, &size, &read_state);
    free(shown_path);
    if (!loaded) return 1;
    // With --fix the layout is that of the fixed text, compared with the
    // file as it was read.
    size_t fixed_size = size;
    uint8_t* fixed = fix ? fixed_text(name, buf, &fixed_size, color) : nullptr;
    if (fix && !fixed) {
        free(buf);
        return 1;
    }
    formatted_source result;
    format_source(fixed ? fixed : buf, fixed_size, &result);
    free(fixed);
    int status = 1;
    if (result.status == FORMAT_HAS_ERRORS) {
        write_errors(name, buf, (int)size, color, false);
    } else if (result.status != FORMAT_DONE) {
        fprintf(stderr, "minicc-format: %s: out of memory\n", name);
    } else {
        bool changed = result.length != size || memcmp(result.text, buf, size) != 0;
        status = 0;
        bool written = true;
        if (mode == MODE_PRINT) {
            written = fwrite(result.text, 1, result.length, stdout) == result.length;
        } else if (mode == MODE_CHECK && changed) {
            written = printf("%s\n", name) >= 0;
            status = 1;
        } else if (mode == MODE_IN_PLACE && changed &&
                   !replace_file(path, result.text, result.length, &read_state)) {
            status = 1;
        }
        if (!written && !*stdout_errno) *stdout_errno = errno;
    }
    free(result.text);
    free(buf);
    return status;
}

int main(int argc, char** argv) {
    command_line line = {MODE_PRINT, COLOR_AUTO, false, false, false, false};
    int status = parse_command_line(argc, argv, &line);
    if (status >= 0) return status;

    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
    setvbuf(stderr, stderr_buffer, _IOFBF, sizeof stderr_buffer);
    bool color = use_color(line.color);
    status = 0;
    int stdout_errno = 0;  // of the first write to standard output that failed
    if (!line.any_file) status = format_file(nullptr, line.mode, line.fix, color, &stdout_errno);
    bool options_end = false;
    for (int i = 1; i < argc && line.any_file; i++) {
        const char* arg = argv[i];
        if (!is_file_argument(arg, options_end)) {
            options_end = options_end || strcmp(arg, "--") == 0;
            continue;
        }
        const char* path = strcmp(arg, "-") == 0 ? nullptr : arg;
        if (format_file(path, line.mode, line.fix, color, &stdout_errno) != 0) status = 1;
        // A file writes on one stream or the other: flushed in turn, the
        // two keep the files' order where they meet, as on a terminal.
        if (fflush(stdout) != 0 && !stdout_errno) stdout_errno = errno;
        fflush(stderr);
    }

    // The output is this command's result: if it could not all be written
    // (a full disk), the run is no success.
    status = stdout_written(status, stdout_errno);
    if (fflush(stderr) != 0 || ferror(stderr)) return 1;
    return status;
}
