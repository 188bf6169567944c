// The runs of minicc-parse over one source buffer, shared by the command and
// the browser playground: parse statement by statement and write each as it
// comes (tree, JSON or Graphviz), or list every token (text or JSON).
#pragma once

#include <stdint.h>
#include <stdio.h>

enum parse_output : uint32_t {
    PARSE_OUTPUT_TREE = 0,  // the library's tree printer, on standard error
    PARSE_OUTPUT_JSON = 1,  // one JSON document on out
    PARSE_OUTPUT_DOT = 2,   // one Graphviz digraph on out
};

struct parse_options {
    const char* file_name;  // as reports and documents name the source
    parse_output output;
    bool report;  // write the located report of a syntax error on standard error
    bool color;   // colour that report
};

// Parses every statement of buf[0, size) and writes each as it is parsed;
// memory stays fixed however many statements there are. Returns 0 at the end
// of the input. A syntax error or a limit ends the parse inside the library's
// fatal check: the check's binding calls parse_run_input_failure, which
// completes the output, and then ends the run (status 1) or returns to the
// caller's entry point.
int parse_run(const uint8_t* buf, int size, parse_options options, FILE* out);

// Lists every token up to TOKEN_EOF, invalid ones included: text lines
// (PARSE_OUTPUT_TREE) or {"tokens": [...]} (PARSE_OUTPUT_JSON) on out.
// Returns 1 if any token is TOKEN_INVALID, else 0.
int tokens_run(const uint8_t* buf, int size, parse_options options, FILE* out);

// For a fatal-check binding. True if the failed check is the input's fault
// (a syntax error, the nesting limit or a tree too large for the store) in the
// parse now running: its report has been written and the output completed.
// False for any other check, a fault inside minicc.
bool parse_run_input_failure(const char* condition, const char* file, unsigned int line,
                             const char* function);

// Forgets the parse in progress after a binding has returned to the entry
// point; the next parse_run starts clean.
void parse_run_abandon();
