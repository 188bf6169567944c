#include "read_stdin.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

// The largest source: a buffer of this many bytes that fills up with more
// to come holds one too large.
constexpr size_t most_bytes = (size_t)INT_MAX;

int read_to_end(FILE* stream, const char* name, const char* read_name, size_t capacity,
                uint8_t** buf) {
    uint8_t* data = (uint8_t*)malloc(capacity);
    size_t size = 0;
    for (;;) {
        if (!data) {
            fprintf(stderr, "read_file: %s: cannot allocate %zu bytes\n", name, capacity);
            return -1;
        }
        size += fread(data + size, 1, capacity - size, stream);
        if (ferror(stream) || feof(stream)) break;
        // Full: one byte more tells the end from a longer stream, so that a
        // buffer of the stream's own size is never grown for nothing.
        int next = getc(stream);
        if (next == EOF) break;
        if (capacity == most_bytes) {
            fprintf(stderr, "read_file: %s is too large: more than %d bytes\n", name, INT_MAX);
            free(data);
            return -1;
        }
        // Doubling keeps the copies to about the input's size in all.
        capacity = capacity <= most_bytes / 2 ? capacity * 2 : most_bytes;
        uint8_t* grown = (uint8_t*)realloc(data, capacity);
        if (!grown) free(data);
        data = grown;
        if (data) data[size++] = (uint8_t)next;
    }
    if (ferror(stream)) {
        fprintf(stderr, "read(%s): %s\n", read_name, strerror(errno));
        free(data);
        return -1;
    }
    *buf = data;
    return (int)size;
}

int read_stdin(uint8_t** buf) {
    int size = read_to_end(stdin, "<stdin>", "stdin", 1 << 16, buf);
    if (size >= 0) fprintf(stderr, "read_file: <stdin> size %d\n", size);
    return size;
}
