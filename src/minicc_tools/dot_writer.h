// minicc's trees as a Graphviz digraph: a node per statement with its type,
// a node per expression with the constant's text and place, and edges
// labelled with the field that links them. Written statement by statement;
// node names count up across the whole graph.
#pragma once

#include "ast.h"
#include "source_place.h"
#include "stream_write.h"

struct dot_writer {
    stream_writer* out;
    place_cursor places;
    uint32_t next_node;
};

void dot_write_start(dot_writer* writer, const char* file_name);
void dot_write_statement(dot_writer* writer, statement* statement);
void dot_write_end(dot_writer* writer);
