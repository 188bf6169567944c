// What the tools say about an error of the statement reader: the message in
// a C programmer's words and, for the usual mistakes, a note, as clang's.
#pragma once

#include "lexer.h"
#include "source_place.h"
#include "statement_reader.h"

// The message, e.g. "expected ')' after the condition, found 'return'", as a
// NUL-terminated string in out; error_message_capacity bytes always suffice.
constexpr int error_message_capacity = 512;
void error_message(const statement_read* read, const uint8_t* buf, int size, char* out);

// Help for the mistake, e.g. "did you mean 'return'?", or null where none
// fits; the text is static. buf and size let it look past the token found.
const char* error_note(const statement_read* read, const uint8_t* buf, int size);

// How a message names a token: "';'", "identifier 'x'", "constant '42'",
// "the end of the file", "invalid token '\x80'", "invalid token 'é' (U+00E9)";
// out as for the message.
void describe_token(token token, const uint8_t* buf, int size, char* out, int capacity);

// One edit of a fix: the bytes [start, end) become text (static); an
// insertion has start == end, a deletion an empty text.
struct fix_edit {
    int start;
    int end;
    const char* text;
    source_place start_place;
    source_place end_place;
};

// Another place the error concerns, as clang's "to match this '('".
struct related_place {
    int offset;
    source_place place;
    const char* message;  // static
};

constexpr int max_fix_edits = 2;
constexpr int max_related_places = 1;

// An error as the tools report it: where, what was expected and found, the
// message, the note, the fix that mends it where one is sure, and the places
// related to it.
struct reported_error {
    read_result result;
    int offset;  // the place of the report
    source_place place;
    int found_end;         // just after the token found there
    const char* expected;  // "statement", a token type's name, or null for a limit
    token_type found;
    const char* note;  // or null
    int fix_count;     // 0: no fix
    fix_edit fix[max_fix_edits];
    int related_count;
    related_place related[max_related_places];
    int resume_offset;  // where the reading went on after it
    resume_rule resume;
    char message[error_message_capacity];
};

// The error of read, its places counted with places: the related places,
// the fix's and the error's come after those of earlier errors, so one
// cursor over a run counts each byte once.
void report_of_read(const statement_read* read, const uint8_t* buf, int size, place_cursor* places,
                    reported_error* out);
