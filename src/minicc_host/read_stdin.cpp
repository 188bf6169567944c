#include "read_stdin.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int read_stdin(uint8_t** buf) {
    size_t capacity = 1 << 16;
    size_t size = 0;
    uint8_t* data = (uint8_t*)malloc(capacity);
    for (;;) {
        if (!data) {
            fprintf(stderr, "read_file: <stdin>: cannot allocate %zu bytes\n", capacity);
            return -1;
        }
        size += fread(data + size, 1, capacity - size, stdin);
        if (ferror(stdin)) {
            fprintf(stderr, "read(stdin): %s\n", strerror(errno));
            free(data);
            return -1;
        }
        if (size > (size_t)INT_MAX) {
            fprintf(stderr, "read_file: <stdin> is too large: more than %d bytes\n", INT_MAX);
            free(data);
            return -1;
        }
        if (feof(stdin)) break;
        if (size < capacity) continue;
        // Doubling keeps the copies to about the input's size in all.
        capacity *= 2;
        uint8_t* grown = (uint8_t*)realloc(data, capacity);
        if (!grown) free(data);
        data = grown;
    }
    fprintf(stderr, "read_file: <stdin> size %d\n", (int)size);
    *buf = data;
    return (int)size;
}
