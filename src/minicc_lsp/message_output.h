// The messages for the client, written as JSON text straight into one block
// of memory that grows as needed: each message framed with its
// Content-Length header, and the JSON pieces answers are made of (strings,
// numbers, literal text).
//
// The block is mapped memory grown with mremap: it moves by remapping its
// pages, never by copying them, and a page takes memory only once it is
// written. A message takes the memory of its own bytes and no more.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Room for the longest header: "Content-Length: " (16), 20 digits, CR LF CR LF.
constexpr size_t message_header_room = 40;

struct message_output {
    char* bytes;  // the framed messages, in order, from start to length
    size_t start;
    size_t length;
    size_t capacity;
    size_t message_start;  // where the open message's header goes
    bool failed;           // memory ran out since the open message began
};

message_output message_output_start();

// The framed messages written so far, to send.
inline const char* message_output_data(const message_output* out) {
    return out->bytes ? out->bytes + out->start : "";
}
inline size_t message_output_size(const message_output* out) { return out->length - out->start; }

// Empties the block once its messages are sent; a large one is given back.
void message_output_clear(message_output* out);

void message_output_release(message_output* out);

// Opens a message: what is written next is its body, until message_end.
void message_begin(message_output* out);

// Puts the header before the body. False, with the message taken back as if
// it had never begun, if memory ran out on the way.
bool message_end(message_output* out);

void append_bytes_slowly(message_output* out, const char* bytes, size_t size);

inline void append_bytes(message_output* out, const char* bytes, size_t size) {
    if (size > out->capacity - out->length) return append_bytes_slowly(out, bytes, size);
    memcpy(out->bytes + out->length, bytes, size);
    out->length += size;
}

char* reserve_bytes_slowly(message_output* out, size_t size);

// Room for size more bytes at the end, to be written in place and then
// taken with commit_bytes: for the many short pieces of a large answer,
// put together where they go. Null if memory ran out (the message is
// then taken back at its end).
inline char* reserve_bytes(message_output* out, size_t size) {
    if (size > out->capacity - out->length) return reserve_bytes_slowly(out, size);
    return out->bytes + out->length;
}

// Takes the bytes written in the reserved room, up to end.
inline void commit_bytes(message_output* out, char* end) {
    out->length = (size_t)(end - out->bytes);
}

// Inline, so that a literal's length is known where it is written.
inline void append_text(message_output* out, const char* text) {
    append_bytes(out, text, strlen(text));
}

void append_decimal(message_output* out, uint64_t n);
void append_signed(message_output* out, int64_t n);

// The digits of n at to, which has room for 20; returns the end of them.
char* decimal_into(char* to, uint64_t n);

// A JSON string of the bytes [start, start + length), quotes included:
// UTF-8 as it is; '"', '\\' and the control bytes escaped (\b \t \n \f \r,
// the others as \u00XX); each ill-formed sequence (its longest start that
// a well-formed one could have) as one U+FFFD.
void append_json_string(message_output* out, const char* start, size_t length);
void append_json_cstring(message_output* out, const char* text);

// The same without the quotes, for a string written in pieces.
void append_json_string_body(message_output* out, const char* start, size_t length);

// The length of that string body.
size_t json_string_body_length(const char* start, size_t length);

// The length bytes written at the end in room that reserve_bytes gave, not
// yet taken, become their string body, escaped where they are and taken:
// a long text goes into the message without a second copy of it.
void escape_json_string_body_in_place(message_output* out, size_t length);
