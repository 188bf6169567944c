/*
 * Writes syntax trees as one Graphviz digraph: a start that opens the graph, any number of
 * statements, then an end that closes it. The functions that write nodes return the node's number,
 * which the parent needs for its edge. The writer carries next_node and the place cursor from one
 * statement to the next, so numbers stay distinct across all trees.
 */
#include "dot_writer.h"

#include "ast_print.h"
#include "text_escape.h"

// A DOT string holds any byte but '"' and '\', which take a backslash, and the
// line ends, which would end the label's line. The file name and the token
// text go through the token escapes first, so the label is printable.
static void write_label_text(FILE* out, const uint8_t* start, const uint8_t* end) {
    char escaped[4];
    for (const uint8_t* p = start; p < end; p++) {
        int length = escape_byte(*p, escaped);
        for (int i = 0; i < length; i++) {
            // A backslash that comes from escape_byte is doubled, so that the label shows it
            // instead of DOT reading it as an escape of its own.
            if (escaped[i] == '"' || escaped[i] == '\\') putc_unlocked('\\', out);
            putc_unlocked(escaped[i], out);
        }
    }
}

void dot_write_start(dot_writer* writer, const char* file_name) {
    const uint8_t* name = (const uint8_t*)file_name;
    const uint8_t* name_end = name;
    while (*name_end) name_end++;
    fputs("digraph minicc {\n  label=\"", writer->out);
    write_label_text(writer->out, name, name_end);
    fputs(
        "\";\n  labelloc=t;\n  node [fontname=\"monospace\"];\n"
        "  edge [fontname=\"monospace\", fontsize=10];\n",
        writer->out);
}

static uint32_t write_expression(dot_writer* writer, expression* expression) {
    token token = expression->constant;
    uint32_t node = writer->next_node++;
    source_place place =
        place_cursor_advance(&writer->places, (int)(token.start - writer->places.buf));
    // The \\n reaches the file as a backslash and an n, DOT's line break. It must bypass
    // write_label_text, which would double the backslash.
    fprintf(writer->out, "  n%u [shape=box, label=\"%s\\n", node, token_type_str(token.type));
    write_label_text(writer->out, token.start, token.end);
    fprintf(writer->out, "\\n%d:%d\"];\n", place.line, place.column);
    return node;
}

static void write_edge(dot_writer* writer, uint32_t from, uint32_t to, const char* label) {
    fprintf(writer->out, "  n%u -> n%u [label=\"%s\"];\n", from, to, label);
}

static uint32_t write_statement(dot_writer* writer, statement* statement) {
    // The number is taken before the children's. Counting from 0, an if is n0, its constant n1, a
    // return under it n2 and that return's constant n3. Each child is written in full before the
    // edge to it.
    uint32_t node = writer->next_node++;
    fprintf(writer->out, "  n%u [shape=ellipse, label=\"%s\"];\n", node,
            statement_type_str(statement->type));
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
    // The root's number is dropped: no edge joins one statement's tree to the next.
    write_statement(writer, statement);
}

void dot_write_end(dot_writer* writer) { fputs("}\n", writer->out); }
