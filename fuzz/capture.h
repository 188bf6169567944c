// Captures what the output hook writes. print_char writes to the stream that
// `stderr` names at the moment of the call, so pointing `stderr` at a memory
// stream for the duration of a call collects every character in order.
// libFuzzer and the sanitizers write to file descriptor 2 directly and are not
// captured.
#pragma once

#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>

struct capture {
    char* data;
    size_t size;
    FILE* stream;
    FILE* saved;
};

inline void capture_begin(capture* c) {
    c->data = nullptr;
    c->size = 0;
    c->stream = open_memstream(&c->data, &c->size);
    if (!c->stream) abort();
    // One thread: no lock for each of the many one-character writes.
    __fsetlocking(c->stream, FSETLOCKING_BYCALLER);
    c->saved = stderr;
    stderr = c->stream;
}

// After this, data and size hold everything written; the caller frees data.
inline void capture_end(capture* c) {
    stderr = c->saved;
    if (fclose(c->stream) != 0) abort();
}

// A finding: the message on fd 2 (whatever `stderr` names at the time) and an
// abort, which libFuzzer reports as a crash together with the input.
#define fuzz_check(cond, ...)                             \
    do {                                                  \
        if (!(cond)) {                                    \
            dprintf(2, "fuzz check failed: %s: ", #cond); \
            dprintf(2, __VA_ARGS__);                      \
            dprintf(2, "\n");                             \
            abort();                                      \
        }                                                 \
    } while (0)
