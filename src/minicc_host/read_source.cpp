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

// The largest source: a buffer of this many bytes that fills up with more
// to come holds one too large.
constexpr size_t most_bytes = (size_t)INT_MAX;

// Reads the whole stream: a file that says its size is read in one block of
// that size; anything else (a pipe, a file of /proc, one that grows) in
// blocks that double. False after one message.
static bool read_stream(FILE* file, const char* name, const char* read_name, size_t capacity,
                        uint8_t** buf, size_t* size) {
    uint8_t* data = (uint8_t*)malloc(capacity);
    size_t length = 0;
    for (;;) {
        if (!data) {
            fprintf(stderr, "read_file: %s: cannot allocate %zu bytes\n", name, capacity);
            return false;
        }
        length += fread(data + length, 1, capacity - length, file);
        if (ferror(file)) break;
        if (feof(file)) {
            *buf = data;
            *size = length;
            return true;
        }
        // Full: one byte more tells the end from a longer stream.
        int next = getc(file);
        if (next == EOF) {
            if (ferror(file)) break;
            *buf = data;
            *size = length;
            return true;
        }
        if (capacity == most_bytes) {
            fprintf(stderr, "read_file: %s is too large: more than %d bytes\n", name, INT_MAX);
            free(data);
            return false;
        }
        capacity = capacity <= most_bytes / 2 ? capacity * 2 : most_bytes;
        uint8_t* grown = (uint8_t*)realloc(data, capacity);
        if (!grown) free(data);
        data = grown;
        if (data) data[length++] = (uint8_t)next;
    }
    fprintf(stderr, "read(%s): %s\n", read_name, strerror(errno));
    free(data);
    return false;
}

bool read_source(const char* path, const char* shown_path, uint8_t** buf, size_t* size) {
    FILE* file = path ? fopen(path, "rb") : stdin;
    const char* name = path ? shown_path : "<stdin>";
    if (!file) {
        fprintf(stderr, "fopen(\"%s\", \"rb\"): %s\n", shown_path, strerror(errno));
        return false;
    }
    size_t capacity = 1 << 16;
    bool ok = true;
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
    ok = ok && read_stream(file, name, path ? shown_path : "stdin", capacity, buf, size);
    if (path && fclose(file) != 0 && ok) {
        fprintf(stderr, "fclose(\"%s\"): %s\n", shown_path, strerror(errno));
        free(*buf);
        ok = false;
    }
    return ok;
}
