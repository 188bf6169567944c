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
#include "memory_stream.h"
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
    dot_writer dot;
    int statements;  // written so far
    int errors;
    bool statements_ended;
    // The JSON of the errors met among the statements, kept until the
    // statements are written, each after its separator; the first one,
    // its first first_error_length bytes, stands alone as "error" too.
    memory_text kept_errors;
    size_t first_error_length;
    bool out_of_memory;  // some error could not be kept: the document is cut
};

void tree_output_start(tree_output* output, parse_output kind, stream_writer* out,
                       const uint8_t* buf, const char* file_name);
// places are the statement's places as the reading kept them (for JSON).
void tree_output_statement(tree_output* output, statement* statement,
                           const statement_place* places);
void tree_output_statements_end(tree_output* output);
// The errors go into the JSON document only; reports are the run's. An
// error may come before the statements end, in file order.
void tree_output_error(tree_output* output, const reported_error* error);
// Ends the output and frees what it kept.
void tree_output_end(tree_output* output, bool stopped);
