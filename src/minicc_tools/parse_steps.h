// The steps of a reading, as the statement reader takes them: each token the
// parser looks at and takes, each statement it enters and leaves, the else
// decisions, the errors and where the reading goes on after them. A reading
// hands them, in order, to a step sink, which writes them as a trace (text or
// JSON Lines) or keeps them in an array.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "ast.h"
#include "lexer.h"
#include "source_place.h"
#include "stream_write.h"

// Where the reading goes on after an error.
enum resume_rule : uint32_t {
    RESUME_STATEMENT = 0,  // the first `if` or `return` at or after the error
    RESUME_LINE = 1,       // the first token of a later line that may start a statement
    RESUME_COMMENT = 2,    // the first token after the comment the error stood at
    RESUME_NESTING = 3,    // the `if` that opened one level too many, read anew
    RESUME_AFTER = 4,      // just after the statement (a tree too large for the store)
    RESUME_END = 5,        // the end of the input: nothing is left to read
};

struct statement_read;

enum step_kind : uint32_t {
    STEP_ENTER = 0,    // a statement begins at token; depth is its nesting
    STEP_LOOK = 1,     // token lexed into the look-ahead
    STEP_TAKE = 2,     // token taken out of the look-ahead
    STEP_ELSE = 3,     // token, an `else`, taken for the `if` at other
    STEP_NO_ELSE = 4,  // token is no `else`: the `if` at other ends
    STEP_LEAVE = 5,    // a statement of statement_type ends: [other, token's end)
    STEP_ERROR = 6,    // a syntax error at token
    STEP_SKIP = 7,     // token passed over after an error
    STEP_RESUME = 8,   // the reading goes on at token, by rule
    STEP_LIMIT = 9,    // a limit met at token
    STEP_CLOSE_IF =
        10  // token, an `else` where a statement starts, closes an `if` an error left open
};

struct parse_step {
    step_kind kind;
    uint32_t depth;  // statements open around the step
    ::token token;
    source_place place;  // token's
    int other;           // STEP_ELSE, STEP_NO_ELSE: the if's offset; STEP_LEAVE: the start
    source_place other_place;
    statement_type type;         // STEP_LEAVE
    resume_rule rule;            // STEP_RESUME
    const statement_read* read;  // STEP_ERROR, STEP_LIMIT: the error, for its message
};

enum step_sink_kind : uint32_t {
    STEP_SINK_TEXT = 0,   // one line a step, indented by depth
    STEP_SINK_JSON = 1,   // one JSON object a line
    STEP_SINK_ARRAY = 2,  // kept in a growing array
};

struct step_sink {
    step_sink_kind kind;
    stream_writer* out;  // the text and JSON sinks
    const uint8_t* buf;
    int size;
    // The array sink: steps, count and capacity, from malloc; failed is set
    // once memory runs out, and nothing more is kept.
    parse_step* steps;
    size_t count;
    size_t capacity;
    bool failed;
    // The JSON sink: the place last written, as it was written (length 0
    // before the first), for the steps of one token, which share it.
    int place_offset;
    source_place place;
    uint32_t place_length;
    char place_text[96];  // json_place_room
    // The same for the token last written, type and text, when its text
    // is short (length 0 otherwise).
    ::token token;
    uint32_t token_length;
    char token_text[80];
};

step_sink step_sink_start(step_sink_kind kind, stream_writer* out, const uint8_t* buf, int size);
void step_sink_write(step_sink* sink, const parse_step* step);
// Frees what the array sink kept.
void step_sink_free(step_sink* sink);

// "TOKEN_IF", "enter", "statement" ...: the names the trace gives.
const char* step_kind_str(step_kind kind);
const char* resume_rule_str(resume_rule rule);
