#include "dot_writer.h"

#include "ast_print.h"
#include "stream_write.h"
#include "text_escape.h"

// A DOT string holds any byte but '"' and '\', which take a backslash, and
// the line ends, which would end the label's line. Each piece of shown text
// goes through here once, so a '\' in it is drawn as one '\'.
static void write_label_piece(stream_writer* out, const char* text, int length) {
    for (int i = 0; i < length; i++) {
        if (text[i] == '"' || text[i] == '\\') write_char(out, '\\');
        write_char(out, text[i]);
    }
}

// Token text in a label as the token listing shows it.
static void write_label_text(stream_writer* out, const uint8_t* start, const uint8_t* end) {
    char escaped[4];
    for (const uint8_t* p = start; p < end; p++) {
        write_label_piece(out, escaped, escape_byte(*p, escaped));
    }
}

// The file name as it reads: UTF-8 as it is, controls as \xHH.
static void write_label_name(stream_writer* out, const uint8_t* start, const uint8_t* end) {
    for (const uint8_t* p = start; p < end;) {
        shown_char shown = shown_char_at(p, end, false);
        write_label_piece(out, shown.text, shown.length);
        p += shown.bytes;
    }
}

void dot_write_start(dot_writer* writer, const char* file_name) {
    const uint8_t* name = (const uint8_t*)file_name;
    const uint8_t* name_end = name;
    while (*name_end) name_end++;
    write_text(writer->out, "digraph minicc {\n  label=\"");
    write_label_name(writer->out, name, name_end);
    write_text(writer->out,
               "\";\n  labelloc=t;\n  fontname=\"monospace\";\n  node [fontname=\"monospace\"];\n"
               "  edge [fontname=\"monospace\", fontsize=10];\n");
}

// The start of a node's line: its name, indented.
static void write_node(stream_writer* out, uint32_t node) {
    write_text(out, "  n");
    write_decimal(out, node);
}

static uint32_t write_expression(dot_writer* writer, expression* expression) {
    token token = expression->constant;
    uint32_t node = writer->next_node++;
    source_place place =
        place_cursor_advance(&writer->places, (int)(token.start - writer->places.buf));
    stream_writer* out = writer->out;
    write_node(out, node);
    write_text(out, " [shape=box, label=\"");
    write_text(out, token_type_str(token.type));
    write_text(out, "\\n");
    write_label_text(out, token.start, token.end);
    write_text(out, "\\n");
    write_decimal(out, (uint32_t)place.line);
    write_char(out, ':');
    write_decimal(out, (uint32_t)place.column);
    write_text(out, "\"];\n");
    return node;
}

static void write_edge(dot_writer* writer, uint32_t from, uint32_t to, const char* label) {
    write_node(writer->out, from);
    write_text(writer->out, " -> n");
    write_decimal(writer->out, to);
    write_text(writer->out, " [label=\"");
    write_text(writer->out, label);
    write_text(writer->out, "\"];\n");
}

static uint32_t write_statement(dot_writer* writer, statement* statement) {
    uint32_t node = writer->next_node++;
    write_node(writer->out, node);
    write_text(writer->out, " [shape=ellipse, label=\"");
    write_text(writer->out, statement_type_str(statement->type));
    write_text(writer->out, "\"];\n");
    if (statement->type == STATEMENT_RETURN) {
        write_edge(writer, node, write_expression(writer, statement->statement_return->expression),
                   "expression");
        return node;
    }
    statement_if_else* if_else = statement->statement_if_else;
    write_edge(writer, node, write_expression(writer, if_else->expression), "expression");
    write_edge(writer, node, write_statement(writer, if_else->statement_if), "statement_if");
    if (if_else->statement_else) {
        write_edge(writer, node, write_statement(writer, if_else->statement_else),
                   "statement_else");
    }
    return node;
}

void dot_write_statement(dot_writer* writer, statement* statement) {
    write_statement(writer, statement);
}

void dot_write_end(dot_writer* writer) { write_text(writer->out, "}\n"); }
