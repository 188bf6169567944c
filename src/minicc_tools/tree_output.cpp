#include "tree_output.h"

#include "ast_print.h"

void tree_output_start(tree_output* output, parse_output kind, stream_writer* out,
                       const uint8_t* buf, int size, const char* file_name) {
    *output = {kind,
               out,
               buf,
               json_places_start(buf, size),
               place_cursor_start(buf),
               {out, place_cursor_start(buf), 0},
               0,
               0};
    switch (kind) {
    case PARSE_OUTPUT_TREE: break;
    case PARSE_OUTPUT_JSON: json_write_document_start(out, file_name); break;
    case PARSE_OUTPUT_DOT: dot_write_start(&output->dot, file_name); break;
    }
}

void tree_output_statement(tree_output* output, statement* statement, int start) {
    switch (output->kind) {
    case PARSE_OUTPUT_TREE: print_statement(0, statement); break;
    case PARSE_OUTPUT_JSON:
        json_write_item_separator(output->out, output->statements);
        json_write_statement(output->out, statement, start, &output->places);
        break;
    case PARSE_OUTPUT_DOT: dot_write_statement(&output->dot, statement); break;
    }
    output->statements++;
}

void tree_output_statements_end(tree_output* output) {
    switch (output->kind) {
    case PARSE_OUTPUT_TREE: break;
    case PARSE_OUTPUT_JSON: json_write_statements_end(output->out, output->statements); break;
    case PARSE_OUTPUT_DOT: break;
    }
}

static void write_json_error(tree_output* output, const reported_error* error) {
    json_write_error(output->out, &output->error_places, error->offset, error->expected,
                     error->found, error->message, error->note);
}

void tree_output_error(tree_output* output, const reported_error* error) {
    switch (output->kind) {
    case PARSE_OUTPUT_TREE: break;
    case PARSE_OUTPUT_JSON:
        // The first error stands alone as "error" too.
        if (output->errors == 0) {
            write_json_error(output, error);
            json_write_errors_start(output->out);
        }
        json_write_item_separator(output->out, output->errors);
        write_json_error(output, error);
        break;
    case PARSE_OUTPUT_DOT: break;
    }
    output->errors++;
}

void tree_output_end(tree_output* output, bool stopped) {
    switch (output->kind) {
    case PARSE_OUTPUT_TREE: break;
    case PARSE_OUTPUT_JSON:
        if (output->errors == 0) {
            write_text(output->out, "null");
            json_write_errors_start(output->out);
        }
        json_write_document_end(output->out, output->errors, stopped);
        break;
    case PARSE_OUTPUT_DOT: dot_write_end(&output->dot); break;
    }
    stream_flush(output->out);
}
