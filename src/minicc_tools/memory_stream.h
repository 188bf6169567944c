// A stdio stream that writes into a block of memory grown as needed, for the
// documents handed to programs and to the page. A write that finds no memory
// to grow into fails the text, which its close then says: open_memstream does
// not say so in every C library (musl's, under emscripten, drops the bytes and
// goes on), and a document cut short must never pass for a whole one.
#pragma once

#include <stddef.h>
#include <stdio.h>

struct memory_text {
    char* text;
    size_t length;
    size_t capacity;  // at least one more than length once text is set, for the NUL
    bool failed;      // a write through the stream found no memory
};

// Appends size bytes to the text, keeping room for a NUL after them; false,
// with nothing appended, if memory runs out.
bool memory_text_append(memory_text* text, const char* bytes, size_t size);

// A stream that appends to *text from its length, which has not failed yet;
// null if none could be opened. The block grows by doubling and is never
// zero-filled.
FILE* memory_stream_open(memory_text* text);

// Flushes and closes the stream. True if every byte written reached the text,
// which then ends with a NUL (an empty one too); false if any write failed.
bool memory_stream_close(FILE* stream, memory_text* text);
