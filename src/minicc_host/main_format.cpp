// minicc-format: lays each source file out one way (source_format.h) and
// writes it on standard output, lists the files that would change (--check),
// or rewrites them in place (-i). A file with errors is reported, never
// formatted.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document.h"
#include "error_report.h"
#include "minicc_version.h"
#include "source_format.h"

static const char usage[] =
    "usage: minicc-format [--check | -i] [--color=auto|always|never] [FILE...]\n";

static const char help[] =
    "Lays out each FILE one way, one statement a line and 4 blanks a level, and\n"
    "writes it on standard output; no FILE or - reads standard input. A file with\n"
    "errors is not formatted: its errors are reported on standard error.\n"
    "\n"
    "  --check         write only the names of the files that would change, one\n"
    "                  a line; status 1 if any would\n"
    "  -i              rewrite each FILE that changes in place\n"
    "  --color=WHEN    colour error reports: auto (a terminal, NO_COLOR unset),\n"
    "                  always or never\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

// minicc-parse -k's default error limit: the rest of a broken file is rarely
// worth reading once this many are shown.
constexpr uint32_t max_errors = 20;

static char stdout_buffer[1 << 16];
static char stderr_buffer[1 << 16];

enum color_choice : uint32_t { COLOR_AUTO, COLOR_ALWAYS, COLOR_NEVER };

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
};

static int wrong_usage(const char* problem, const char* argument) {
    fprintf(stderr, "minicc-format: %s%s%s%s\n%s", problem, argument ? " '" : "",
            argument ? argument : "", argument ? "'" : "", usage);
    return 1;
}

// Text asked for on standard output: a write that fails is no success.
static int write_stdout_text(const char* text) {
    fputs(text, stdout);
    return fflush(stdout) != 0 || ferror(stdout) ? 1 : 0;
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
        } else if (strncmp(arg, "--color=", 8) == 0) {
            const char* when = arg + 8;
            if (strcmp(when, "auto") == 0) {
                line->color = COLOR_AUTO;
            } else if (strcmp(when, "always") == 0) {
                line->color = COLOR_ALWAYS;
            } else if (strcmp(when, "never") == 0) {
                line->color = COLOR_NEVER;
            } else {
                return wrong_usage("--color takes auto, always or never, not", when);
            }
        } else {
            return wrong_usage("unknown option", arg);
        }
    }
    if (line->check && line->in_place)
        return wrong_usage("--check and -i exclude each other", nullptr);
    if (line->in_place && !line->any_file) return wrong_usage("-i needs a FILE", nullptr);
    if (line->in_place && any_stdin) {
        return wrong_usage("-i rewrites files, not standard input:", "-");
    }
    line->mode = line->check ? MODE_CHECK : line->in_place ? MODE_IN_PLACE : MODE_PRINT;
    return -1;
}

// As gcc and clang: colour for a terminal, unless NO_COLOR is set to
// anything or the terminal says it is dumb.
static bool use_color(color_choice choice) {
    if (choice != COLOR_AUTO) return choice == COLOR_ALWAYS;
    const char* no_color = getenv("NO_COLOR");
    const char* term = getenv("TERM");
    return isatty(STDERR_FILENO) && !(no_color && no_color[0]) && !(term && !strcmp(term, "dumb"));
}

// Loading, in one place: the whole file, read to its end (a file of /proc
// says it is empty and is not), with minicc-parse's messages but no size
// line. Returns false after one message on standard error.
static bool load_source(const char* path, uint8_t** buf, size_t* size) {
    FILE* file = path ? fopen(path, "rb") : stdin;
    const char* name = path ? path : "<stdin>";
    if (!file) {
        fprintf(stderr, "fopen(\"%s\", \"rb\"): %s\n", path, strerror(errno));
        return false;
    }
    struct stat status;
    if (path && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        fprintf(stderr, "read_file: %s is a directory\n", name);
        fclose(file);
        return false;
    }
    size_t capacity = 1 << 16;
    size_t length = 0;
    uint8_t* data = (uint8_t*)malloc(capacity);
    bool ok = true;
    while (ok) {
        if (!data) {
            fprintf(stderr, "read_file: %s: cannot allocate %zu bytes\n", name, capacity);
            ok = false;
            break;
        }
        length += fread(data + length, 1, capacity - length, file);
        if (ferror(file)) {
            fprintf(stderr, "read(%s): %s\n", path ? path : "stdin", strerror(errno));
            ok = false;
        } else if (length > (size_t)INT_MAX) {
            fprintf(stderr, "read_file: %s is too large: more than %d bytes\n", name, INT_MAX);
            ok = false;
        } else if (feof(file)) {
            break;
        } else if (length == capacity) {
            // Doubling keeps the copies to about the input's size in all.
            uint8_t* grown =
                capacity <= SIZE_MAX / 2 ? (uint8_t*)realloc(data, capacity * 2) : nullptr;
            if (!grown) free(data);
            data = grown;
            capacity *= 2;
        }
    }
    if (path && fclose(file) != 0 && ok) {
        fprintf(stderr, "fclose(\"%s\"): %s\n", path, strerror(errno));
        ok = false;
    }
    if (!ok) {
        free(data);
        return false;
    }
    *buf = data;
    *size = length;
    return true;
}

// Every error as minicc-parse -k reports it: each located report with its
// note, up to the same error limit and its closing line.
static void write_errors(const char* name, const uint8_t* buf, size_t size,
                         const minicc_document* doc, bool color) {
    for (size_t i = 0; i < doc->error_count && i < max_errors; i++) {
        const minicc_error* error = &doc->errors[i];
        write_located_error(stderr, name, buf, (int)size, error->place.offset,
                            {error->place.line, error->place.column}, error->message, error->note,
                            color);
    }
    if (doc->error_count > max_errors) write_too_many_errors(stderr, name, max_errors, color);
}

// Writes all of text[0, length) to fd, going on after short writes.
static bool write_all(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n;
        length -= (size_t)n;
    }
    return true;
}

static bool rewrite_failed(const char* path, const char* step, const char* temp_path) {
    int saved = errno;
    if (temp_path) unlink(temp_path);
    fprintf(stderr, "minicc-format: cannot rewrite '%s': %s: %s\n", path, step, strerror(saved));
    return false;
}

// The new file takes the old one's mode bits, and its owner and group where
// the user may give them (root may; anyone may keep their own group); where
// not, it stays the user's, as any new file. The owner first, since a change
// of owner clears the set-id bits.
static bool take_owner_and_mode(int fd, const struct stat* status) {
    if (fchown(fd, status->st_uid, status->st_gid) != 0) {
        // Not allowed: the user's, as said.
    }
    return fchmod(fd, status->st_mode & 07777) == 0;
}

// The rename reaches the disk with the directory's entry: after it the new
// text stands in any case, so a failure here changes nothing and is not
// reported.
static void sync_directory(char* path, size_t dir_length) {
    char saved = path[dir_length];
    path[dir_length] = '\0';
    int fd = open(path, O_RDONLY | O_DIRECTORY);
    path[dir_length] = saved;
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

// Replaces the file at path (a link's target, the link stays) with the text
// so that it is either all old or all new: the text goes to a temporary file
// beside the target, reaches the disk, takes the file's mode bits and is
// renamed over it. On any failure the file stays as it was and the temporary
// file is removed.
static bool rewrite_file(const char* path, const char* text, size_t length) {
    char* target = realpath(path, nullptr);
    if (!target) return rewrite_failed(path, "realpath", nullptr);
    struct stat status;
    if (stat(target, &status) != 0) {
        free(target);
        return rewrite_failed(path, "stat", nullptr);
    }
    if (!S_ISREG(status.st_mode)) {
        free(target);
        errno = EINVAL;
        return rewrite_failed(path, "not a regular file", nullptr);
    }
    // The rename needs only the directory: a file the user may not write
    // would be replaced all the same, so it is refused as an editor would.
    if (access(target, W_OK) != 0) {
        free(target);
        return rewrite_failed(path, "access", nullptr);
    }
    // "DIR/.NAME.XXXXXX": hidden, and on the target's file system, so that
    // the rename is atomic.
    const char* base = strrchr(target, '/') + 1;  // realpath's result is absolute
    size_t dir_length = (size_t)(base - target);
    size_t temp_size = strlen(target) + 10;
    char* temp_path = (char*)malloc(temp_size);
    if (!temp_path) {
        free(target);
        return rewrite_failed(path, "malloc", nullptr);
    }
    snprintf(temp_path, temp_size, "%.*s.%s.XXXXXX", (int)dir_length, target, base);

    bool ok = false;
    int fd = mkstemp(temp_path);
    if (fd < 0) {
        rewrite_failed(path, "mkstemp", nullptr);
    } else if (!write_all(fd, text, length)) {
        rewrite_failed(path, "write", temp_path);
        close(fd);
    } else if (!take_owner_and_mode(fd, &status)) {
        rewrite_failed(path, "fchmod", temp_path);
        close(fd);
    } else if (fsync(fd) != 0) {
        rewrite_failed(path, "fsync", temp_path);
        close(fd);
    } else if (close(fd) != 0) {
        rewrite_failed(path, "close", temp_path);
    } else if (rename(temp_path, target) != 0) {
        rewrite_failed(path, "rename", temp_path);
    } else {
        ok = true;
        sync_directory(temp_path, dir_length);
    }
    free(temp_path);
    free(target);
    return ok;
}

// Formats one file (path null: standard input) as the mode says; the exit
// status of this file.
static int format_file(const char* path, format_mode mode, bool color) {
    const char* name = path ? path : "<stdin>";
    uint8_t* buf = nullptr;
    size_t size = 0;
    if (!load_source(path, &buf, &size)) return 1;
    minicc_document* doc = minicc_parse_document(buf, size);
    if (!doc) {
        fprintf(stderr, "minicc-format: %s: out of memory\n", name);
        free(buf);
        return 1;
    }
    int status = 0;
    char* text = nullptr;
    size_t length = 0;
    if (doc->error_count > 0) {
        write_errors(name, buf, size, doc, color);
        status = 1;
    } else if (!format_document(doc, buf, size, &text, &length)) {
        fprintf(stderr, "minicc-format: %s: out of memory\n", name);
        status = 1;
    } else {
        bool changed = length != size || memcmp(text, buf, size) != 0;
        if (mode == MODE_PRINT) {
            fwrite(text, 1, length, stdout);
        } else if (mode == MODE_CHECK && changed) {
            printf("%s\n", name);
            status = 1;
        } else if (mode == MODE_IN_PLACE && changed && !rewrite_file(path, text, length)) {
            status = 1;
        }
    }
    free(text);
    minicc_document_free(doc);
    free(buf);
    return status;
}

int main(int argc, char** argv) {
    command_line line = {MODE_PRINT, COLOR_AUTO, false, false, false};
    int status = parse_command_line(argc, argv, &line);
    if (status >= 0) return status;

    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
    setvbuf(stderr, stderr_buffer, _IOFBF, sizeof stderr_buffer);
    bool color = use_color(line.color);
    status = 0;
    if (!line.any_file) status = format_file(nullptr, line.mode, color);
    bool options_end = false;
    for (int i = 1; i < argc && line.any_file; i++) {
        const char* arg = argv[i];
        if (!is_file_argument(arg, options_end)) {
            options_end = options_end || strcmp(arg, "--") == 0;
            continue;
        }
        if (format_file(strcmp(arg, "-") == 0 ? nullptr : arg, line.mode, color) != 0) status = 1;
        // A file writes on one stream or the other: flushed in turn, the
        // two keep the files' order where they meet, as on a terminal.
        fflush(stdout);
        fflush(stderr);
    }

    // The output is this command's result: if it could not all be written
    // (a full disk), the run is no success.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "write(stdout): %s\n", strerror(errno));
        status = 1;
    }
    if (fflush(stderr) != 0 || ferror(stderr)) return 1;
    return status;
}
