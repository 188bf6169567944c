// The output of minicc-parse's writers, gathered in a block of memory and
// handed to its stream a block at a time: the writers put out many short
// pieces, and a call into stdio for each would cost more than the piece.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <string.h>

struct memory_text;

struct stream_writer {
    FILE* out;
    uint32_t used;
    // When set, blocks go to the end of this text instead of out; failed
    // says a block found no memory there.
    memory_text* memory;
    bool failed;
    char block[1 << 16];
};

// Hands what is gathered to the stream (whose errors the stream keeps), or
// to the memory text.
void stream_flush(stream_writer* writer);

inline void write_char(stream_writer* writer, char c) {
    if (writer->used == sizeof writer->block) stream_flush(writer);
    writer->block[writer->used++] = c;
}

void write_bytes_slowly(stream_writer* writer, const char* bytes, size_t size);

inline void write_bytes(stream_writer* writer, const char* bytes, size_t size) {
    if (size > sizeof writer->block - writer->used) return write_bytes_slowly(writer, bytes, size);
    memcpy(writer->block + writer->used, bytes, size);
    writer->used += (uint32_t)size;
}

// Inline, so that a literal's length is known where it is written.
inline void write_text(stream_writer* writer, const char* text) {
    write_bytes(writer, text, strlen(text));
}

void write_decimal_slowly(stream_writer* writer, uint32_t n);

// Inline for one digit: a trace writes a depth for every step.
inline void write_decimal(stream_writer* writer, uint32_t n) {
    if (n < 10) return write_char(writer, (char)('0' + n));
    write_decimal_slowly(writer, n);
}

// A short text written again and again, such as a type's name: kept with its
// length in a slot of one size, so that it is written by one copy of the
// slot rather than counted and copied by calls. Zero-initialised, it is
// filled on first use.
struct name_slot {
    char text[24];
    uint32_t length;
};

void fill_name_slot(name_slot* slot, const char* name);

// name must be the same on every call with the slot; one longer than the
// slot is written as write_text would.
inline void write_name(stream_writer* writer, name_slot* slot, const char* name) {
    if (slot->length == 0) fill_name_slot(slot, name);
    if (slot->length > sizeof slot->text) return write_text(writer, name);
    if (sizeof writer->block - writer->used < sizeof slot->text) stream_flush(writer);
    memcpy(writer->block + writer->used, slot->text, sizeof slot->text);
    writer->used += slot->length;
}

// The digits of n at out, which has room for 10; returns the end of the
// digits.
char* format_decimal(char* out, uint32_t n);
