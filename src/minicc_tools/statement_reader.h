// The statement reader: the tools walk a source with it, one statement at a
// time. For each statement it says whether it is good, or which error it has
// and where, and where the reading goes on after it; it builds no tree and
// never fails a check. This is the one statement grammar of minicc (the
// library's parser in parser.cpp reads the same):
//
//   statement:
//       "return" constant
//       "if" "(" constant ")" statement
//       "if" "(" constant ")" statement "else" statement
//
// An `else` belongs to the innermost `if` still open. Two limits make a good
// statement an error: more than max_if_nesting ifs open inside one another,
// and a tree that does not fit the class arena's store.
//
// After an error the reading goes on as follows.
//   - A syntax error at token T: at the earlier of the first `if` or `return`
//     at or after T, and the first token after T's line that begins a line
//     and is not `(`, `)` or a constant (those may still belong to the
//     broken statement). A comment is passed over whole: after an error at
//     `/*`, the reading goes on at the first token after the next `*/`
//     (unless it is `(`, `)` or a constant); after `//` or `#`, at the next
//     line; and a comment met on the way is skipped, so a keyword inside it
//     is no place to go on. The ifs of the broken statement that had not
//     come to their `else` stay open: an `else` met where a statement must
//     start closes one of them without an error, and the statement after it
//     is read as usual. The next error forgets them.
//   - The nesting limit: at the `if` that opened one level too many, read as
//     a new statement.
//   - The tree-store limit: just after the statement's last token. A statement
//     with a syntax error reports that error, even where its tree would not
//     fit either.
#pragma once

#include <stdint.h>

#include "ast.h"
#include "lexer.h"
#include "parse_steps.h"
#include "parser.h"
#include "token_buffer.h"

enum read_result : uint32_t {
    READ_GOOD = 0,
    READ_EXPECTED_STATEMENT = 1,  // found is where a statement must start
    READ_EXPECTED_TOKEN = 2,      // found was taken where `expected` must stand
    READ_NESTING = 3,             // found is the `if` that opens one level too many
    READ_TREE_STORE = 4,          // found is the statement's first token
};

// What precedes the place of a syntax error, for its message.
enum read_context : uint32_t {
    CONTEXT_START = 0,      // the start of a statement at the top
    CONTEXT_IF = 1,         // after `if`
    CONTEXT_LPAREN = 2,     // after `if (`
    CONTEXT_CONDITION = 3,  // after `if (constant`
    CONTEXT_THEN = 4,       // after `if (constant)`
    CONTEXT_ELSE = 5,       // after `else`
    CONTEXT_RETURN = 6,     // after `return`
};

// Where a statement of a good statement's tree stands: its first token, its
// `else` (-1 without one) and its constant's bytes, with its type; enough to
// lay the statement out without its tree. A statement's places come in the
// order the library builds its statements, each before those inside it,
// then-branch before else-branch.
struct statement_place {
    int start;
    int else_offset;
    statement_type type;
    int constant_start;
    int constant_end;
    int end;  // just after its last token
};

// One statement as the reader found it.
struct statement_read {
    read_result result;
    read_context context;  // for the syntax errors
    token_type expected;   // for READ_EXPECTED_TOKEN
    token found;           // the offending token; for READ_GOOD the first token
    token first;           // the statement's first token
    token last;            // its last token read (for an error, the one before found)
    // An identifier found where a statement starts may be a misspelt `else`
    // when the statement just read left an `if` without its `else`.
    bool else_may_follow;
    // A good statement ends just before found, with nothing between.
    bool after_statement;
    // The `(` of the condition where a `)` is missing; for the nesting
    // limit, the outermost `if` of the chain. TOKEN_EOF's type when none.
    token related;
    // Where the reading went on after the error, and by which rule.
    int resume_offset;
    resume_rule resume;
    // The token reader as the library holds it when it stops at this error.
    token_reader at;
    // For a good statement read with places kept: how many there are.
    uint32_t place_count;
};

// The reader's cursor: its tokens, over the whole source.
struct statement_reader {
    const uint8_t* buf;
    int size;
    token_buffer tokens;
    uint32_t open_ifs;     // ifs of the last broken statement still waiting for an else
    bool else_may_follow;  // the statement just read ends with an if and no else
    bool after_statement;  // the last thing read is a good statement
    // Report the first error in the order the library meets it, where the
    // tree-store limit may come before a syntax error (the default mode).
    bool library_order;
    // Where the steps go, or null; places for them are counted as the
    // tokens are lexed.
    step_sink* steps;
    place_cursor step_places;
    // When set, each good statement's places go here, from the start;
    // statement_places_capacity of them fit.
    statement_place* places;
    // Without steps, a statement is first read by a quicker walk that knows
    // only good statements far from the limits; anything else is read again
    // token by token. Tests clear it to compare the two.
    bool quick;
};

// The most statements a good statement can have: each takes at least this
// share of the class arena's store.
uint32_t statement_places_capacity();

statement_reader statement_reader_start(const uint8_t* buf, int size);
// The same, handing every step to steps.
statement_reader statement_reader_traced(const uint8_t* buf, int size, step_sink* steps);

// The token reader the library holds after reading what the reader has read:
// after a good statement, the library's reader after parse_statement.
token_reader statement_reader_tokens(const statement_reader* reader);

// Reads the next statement and moves past it by the rules above; false, with
// nothing read, at the end of the input.
bool read_statement(statement_reader* reader, statement_read* read);

// For the library's own reading of a statement (the default mode of the
// commands): the first error the library meets in the statement that starts
// at offset, in the order the parser meets them, where the tree-store limit
// may come before a syntax error. The token reader the library would hold at
// that moment goes to *at, so that a binding of the fatal check can tell
// whether a failed check is this error. READ_GOOD if the library reads the
// statement without failing.
statement_read library_first_error(const uint8_t* buf, int size, int offset, token_reader* at);

// The bytes the library's tree of a statement takes from the class arena:
// a return statement, and an if statement besides its branches.
uint32_t tree_bytes_return();
uint32_t tree_bytes_if();
