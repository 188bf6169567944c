// What the tools say about an error of the statement reader: the message in
// a C programmer's words and, for the usual mistakes, a note, as clang's.
#pragma once

#include "lexer.h"
#include "statement_reader.h"

// The message, e.g. "expected ')' after the condition, found 'return'", as a
// NUL-terminated string in out; error_message_capacity bytes always suffice.
constexpr int error_message_capacity = 512;
void error_message(const statement_read* read, const uint8_t* buf, int size, char* out);

// Help for the mistake, e.g. "did you mean 'return'?", or null where none
// fits; the text is static.
const char* error_note(const statement_read* read);

// How a message names a token: "';'", "identifier 'x'", "constant '42'",
// "the end of the file", "invalid token '\x80'", "invalid token 'é' (U+00E9)";
// out as for the message.
void describe_token(token token, const uint8_t* buf, int size, char* out, int capacity);

// An error as the tools report it: where, what was expected and found, the
// message and the note.
struct reported_error {
    read_result result;
    int offset;            // the place of the report
    int found_end;         // just after the token found there
    const char* expected;  // "statement", a token type's name, or null for a limit
    token_type found;
    const char* note;  // or null
    char message[error_message_capacity];
};

void report_of_read(const statement_read* read, const uint8_t* buf, int size, reported_error* out);
