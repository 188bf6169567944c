#include "read_source.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

bool read_source(const char* path, uint8_t** buf, size_t* size) {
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
