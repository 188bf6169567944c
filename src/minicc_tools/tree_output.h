// The trees of a run in the output asked for: the library's tree printer,
// one JSON document, or one Graphviz digraph. Each entry point switches on
// the kind; the run calls them in order: start, the statements, the end of
// the statements, the errors, the end.
#pragma once

#include <stdint.h>

#include "ast.h"
#include "dot_writer.h"
#include "error_message.h"
#include "json_writer.h"
#include "stream_write.h"

enum parse_output : uint32_t {
    PARSE_OUTPUT_TREE = 0,  // the library's tree printer, on standard error
    PARSE_OUTPUT_JSON = 1,  // one JSON document on out
    PARSE_OUTPUT_DOT = 2,   // one Graphviz digraph on out
};

struct tree_output {
    parse_output kind;
    stream_writer* out;
    const uint8_t* buf;
    json_places places;
    place_cursor error_places;
    dot_writer dot;
    int statements;  // written so far
    int errors;
};

void tree_output_start(tree_output* output, parse_output kind, stream_writer* out,
                       const uint8_t* buf, int size, const char* file_name);
// start is the offset of the statement's first token.
void tree_output_statement(tree_output* output, statement* statement, int start);
void tree_output_statements_end(tree_output* output);
// The errors go into the JSON document only; reports are the run's.
void tree_output_error(tree_output* output, const reported_error* error);
void tree_output_end(tree_output* output, bool stopped);
