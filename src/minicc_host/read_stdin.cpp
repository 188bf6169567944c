#include "read_stdin.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

int read_to_end(FILE* stream, const char* name, const char* read_name, uint8_t** buf) {
    size_t capacity = 1 << 16;
    size_t size = 0;
    uint8_t* data = (uint8_t*)malloc(capacity);
    for (;;) {
        if (!data) {
            fprintf(stderr, "read_file: %s: cannot allocate %zu bytes\n", name, capacity);
            return -1;
        }
        size += fread(data + size, 1, capacity - size, stream);
        if (ferror(stream)) {
            fprintf(stderr, "read(%s): %s\n", read_name, strerror(errno));
            free(data);
            return -1;
        }
        if (size > (size_t)INT_MAX) {
            fprintf(stderr, "read_file: %s is too large: more than %d bytes\n", name, INT_MAX);
            free(data);
            return -1;
        }
        if (feof(stream)) break;
        if (size < capacity) continue;
        // Doubling keeps the copies to about the input's size in all.
        capacity *= 2;
        uint8_t* grown = (uint8_t*)realloc(data, capacity);
        if (!grown) free(data);
        data = grown;
    }
    *buf = data;
    return (int)size;
}

int read_stdin(uint8_t** buf) {
    int size = read_to_end(stdin, "<stdin>", "stdin", buf);
    if (size >= 0) fprintf(stderr, "read_file: <stdin> size %d\n", size);
    return size;
}
