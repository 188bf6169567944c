#include "memory_stream.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Grows the block until size more bytes and a NUL fit.
static bool reserve(memory_text* text, size_t size) {
    if (text->text != nullptr && size < text->capacity - text->length) return true;
    size_t capacity = text->capacity ? text->capacity : 1u << 16;
    while (size >= capacity - text->length) {
        if (capacity > SIZE_MAX / 2) return false;
        capacity *= 2;
    }
    auto* grown = (char*)realloc(text->text, capacity);
    if (grown == nullptr) return false;
    text->text = grown;
    text->capacity = capacity;
    return true;
}

bool memory_text_append(memory_text* text, const char* bytes, size_t size) {
    if (!reserve(text, size)) return false;
    if (size) memcpy(text->text + text->length, bytes, size);
    text->length += size;
    return true;
}

// A write that finds no memory is taken all the same and fails the text,
// with nothing appended after it. The stream is not told: glibc, given -1 for
// a write larger than its buffer, goes on to copy from past the end of the
// caller's bytes, and musl marks no error for a short count.
static ssize_t memory_write(void* cookie, const char* data, size_t size) {
    auto* text = (memory_text*)cookie;
    if (!text->failed && !memory_text_append(text, data, size)) text->failed = true;
    return (ssize_t)size;
}

FILE* memory_stream_open(memory_text* text) {
    text->failed = false;
    cookie_io_functions_t io = {nullptr, memory_write, nullptr, nullptr};
    return fopencookie(text, "w", io);
}

bool memory_stream_close(FILE* stream, memory_text* text) {
    // The stream's writes never fail (see memory_write): the text tells a
    // cut one, once the close has flushed the last bytes into it.
    fclose(stream);
    if (text->failed || !reserve(text, 0)) return false;
    text->text[text->length] = '\0';
    return true;
}
