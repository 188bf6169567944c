// The runs of minicc-parse over one source buffer, shared by the command,
// the playground and the document: parse statement by statement and write
// each as it comes (tree, JSON or Graphviz), or list every token (text or
// JSON).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "tree_output.h"

struct parse_options {
    const char* file_name;  // as reports and documents name the source
    parse_output output;
    bool report;          // write the located report of each error on standard error
    bool color;           // colour those reports
    bool keep_going;      // go on after an error, to the end or the error limit
    uint32_t max_errors;  // with keep_going: the error limit; 0 for none
};

// Parses every statement of buf[0, size) and writes each as it is parsed.
// Either way the statement reader reads each statement first, in one pass
// over the file; memory is fixed but for the JSON of the errors, kept until
// the statements are written.
//
// With keep_going only a good statement is handed to the library, so no
// check fails for the input: every error is reported, the reading goes on
// after it, and the result is 1 if there was any.
//
// Without, the library reads every good statement, and the first error is
// known before the library reads its statement: its report is made ready,
// the library fails its check there as it must, and the check's binding calls
// parse_run_input_failure, which confirms the place, completes the output
// and lets the binding end the run (status 1) or return to the caller's
// entry point. Returns 0 at the end of the input; 2 if memory ran out for the
// errors' JSON (the document is then cut) or, before anything is written, for
// the places of the JSON's statements.
int parse_run(const uint8_t* buf, int size, parse_options options, FILE* out);

// The steps of the reading, one a line on out (PARSE_OUTPUT_TREE: text
// indented by depth; PARSE_OUTPUT_JSON: JSON Lines), with each error's
// report on standard error as options say; without keep_going the reading
// stops at the first error, where the library would. Returns 1 if there was
// an error, else 0.
int trace_run(const uint8_t* buf, int size, parse_options options, FILE* out);

// Lists every token up to TOKEN_EOF, invalid ones included: text lines
// (PARSE_OUTPUT_TREE) or {"tokens": [...]} (PARSE_OUTPUT_JSON) on out.
// Returns 1 if any token is TOKEN_INVALID, else 0.
int tokens_run(const uint8_t* buf, int size, parse_options options, FILE* out);

// For a fatal-check binding. True if the failed check is the input's fault
// in the parse now running: the library stands exactly where the reading
// said it would stop (a syntax error, the nesting limit, a tree too large
// for the store). Its report has then been written and the output
// completed. False for any other check, a fault inside minicc.
bool parse_run_input_failure();

// For a binding that, on a failed check, jumps back to its entry point
// instead of ending the run: forgets the parse that was running, so that the
// next parse_run starts clean.
void parse_run_abandon();
