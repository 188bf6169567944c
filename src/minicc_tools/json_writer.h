// minicc's trees, tokens and syntax errors as JSON (RFC 8259), written to a
// stream piece by piece as they are met, so a document of any length needs
// no memory of its own. Token text becomes a string of the code points of its
// bytes, one each (0x80-0xFF are U+0080-U+00FF), escaped as JSON requires;
// every place comes from one running cursor.
#pragma once

#include "ast.h"
#include "source_place.h"
#include "statement_reader.h"
#include "stream_write.h"

// A JSON string of the bytes [start, end), quotes included.
void json_write_string(stream_writer* out, const uint8_t* start, const uint8_t* end);
// A token's text as a JSON string.
void json_write_token_text(stream_writer* out, token token);
// A type's name, without quotes, as token_type_str and statement_type_str
// give it.
void json_write_token_type(stream_writer* out, token_type type);
void json_write_statement_type(stream_writer* out, statement_type type);
// The same for a NUL-terminated text, such as a file name.
void json_write_cstring(stream_writer* out, const char* text);

// "offset": N, "line": L, "column": C, the keys every place has.
void json_write_place(stream_writer* out, int offset, source_place place);
// The same at out, which has room for json_place_room bytes (all of which
// may be written); returns its length.
constexpr uint32_t json_place_room = 96;  // 62 at most, and the 16 each number may write
uint32_t json_format_place(char* out, int offset, source_place place);

// {"type": ..., "str": ..., "offset": N, "line": L, "column": C}
void json_write_token(stream_writer* out, token token, place_cursor* places);

// Text that is UTF-8 already (messages, notes) as a JSON string.
void json_write_utf8(stream_writer* out, const char* text);

// The places of a tree's statements and tokens: one cursor for the starts,
// which come in the order of their offsets, and one that runs ahead of it
// for the statements' ends.
struct json_places {
    const uint8_t* buf;
    place_cursor starts;
    place_cursor ends;
};

json_places json_places_start(const uint8_t* buf);

// {"type": "STATEMENT_RETURN", "offset": N, "line": L, "column": C, "end":
// {"offset": N, "line": L, "column": C}, "expression": T}, or for an if the
// same with "statement_if": S, "statement_else": S or null after T. places
// are the statements' places as the reading kept them.
void json_write_statement(stream_writer* out, const statement* statement,
                          const statement_place* places, json_places* cursors);

struct reported_error;

// An error: {"offset", "line", "column", "expected", "found", "message",
// "note", "fix", "related"}. expected is "statement", a token type's name,
// or null for a limit; note may be null; fix is null or a list of edits
// {"start": PLACE, "end": PLACE, "text": T}, a PLACE being {"offset",
// "line", "column"}; related is a list of {"offset", "line", "column",
// "message"}.
void json_write_error(stream_writer* out, const reported_error* error);

// The trees' document, in this order:
//   {"file": F, "statements": [
//     S,
//     ...
//   ], "error": E or null, "errors": [
//     E,
//     ...
//   ], "stopped": B}
// Every statement and every error goes after json_write_item_separator, with
// the count written before it in its list.
void json_write_document_start(stream_writer* out, const char* file_name);
void json_write_item_separator(stream_writer* out, int items_before);
// Closes the statements and opens "error", for the first error or null.
void json_write_statements_end(stream_writer* out, int statements);
void json_write_errors_start(stream_writer* out);
void json_write_document_end(stream_writer* out, int errors, bool stopped);
