// minicc's trees, tokens and syntax errors as JSON (RFC 8259), written to a
// stream piece by piece as they are met, so a document of any length needs
// no memory of its own. Token text becomes a string of the code points of its
// bytes, one each (0x80-0xFF are U+0080-U+00FF), escaped as JSON requires;
// every place comes from one running cursor.
#pragma once

#include "ast.h"
#include "source_place.h"
#include "stream_write.h"
#include "syntax_check.h"

// A JSON string of the bytes [start, end), quotes included.
void json_write_string(stream_writer* out, const uint8_t* start, const uint8_t* end);
// The same for a NUL-terminated text, such as a file name.
void json_write_cstring(stream_writer* out, const char* text);

// {"type": ..., "str": ..., "offset": N, "line": L, "column": C}
void json_write_token(stream_writer* out, token token, place_cursor* places);

// {"type": "STATEMENT_RETURN", "expression": T} or {"type":
// "STATEMENT_IF_ELSE", "expression": T, "statement_if": S, "statement_else": S
// or null}; the tokens of a tree come in the order of their offsets.
void json_write_statement(stream_writer* out, statement* statement, place_cursor* places);

// {"offset", "line", "column", "expected", "found", "message"}: expected is
// "statement", a token type's name, or null for a limit.
void json_write_error(stream_writer* out, const uint8_t* buf, int offset, const char* expected,
                      token_type found, const char* message);
