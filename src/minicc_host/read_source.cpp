// 64-bit file offsets on every target, so that the size of a file beyond
// 2 GiB is seen and refused the same way on the 32-bit build.
#define _FILE_OFFSET_BITS 64

#include "read_source.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "read_stdin.h"

bool read_source(const char* path, const char* shown_path, uint8_t** buf, size_t* size,
                 file_state* state) {
    FILE* file = path ? fopen(path, "rb") : stdin;
    const char* name = path ? shown_path : "<stdin>";
    if (!file) {
        fprintf(stderr, "minicc-format: error: cannot open '%s': %s\n", shown_path,
                strerror(errno));
        return false;
    }
    size_t capacity = 1 << 16;
    bool ok = true;
    *state = {};
    if (path) (void)file_state_of_descriptor(fileno(file), state);
    struct stat status;
    if (fstat(fileno(file), &status) == 0) {
        if (path && S_ISDIR(status.st_mode)) {
            fprintf(stderr, "read_file: %s is a directory\n", name);
            ok = false;
        } else if (S_ISREG(status.st_mode) && status.st_size > INT_MAX) {
            // Refused before anything is allocated or read.
            fprintf(stderr, "read_file: %s is too large: %lld bytes, more than %d\n", name,
                    (long long)status.st_size, INT_MAX);
            ok = false;
        } else if (S_ISREG(status.st_mode) && status.st_size > 0) {
            capacity = (size_t)status.st_size;
        }
    }
    if (ok) {
        int length = read_to_end(file, name, path ? shown_path : "stdin", capacity, buf);
        ok = length >= 0;
        *size = ok ? (size_t)length : 0;
    }
    if (path && fclose(file) != 0 && ok) {
        fprintf(stderr, "fclose(\"%s\"): %s\n", shown_path, strerror(errno));
        free(*buf);
        ok = false;
    }
    return ok;
}
