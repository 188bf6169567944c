#include "tree_output.h"

#include <stdlib.h>

#include "ast_print.h"

// The errors' JSON is put together here before it is kept; one run at a
// time, kept out of the stack, which is small in the browser.
static stream_writer error_block;

void tree_output_start(tree_output* output, parse_output kind, stream_writer* out,
                       const uint8_t* buf, const char* file_name) {
    *output = {};
    output->kind = kind;
    output->out = out;
    output->buf = buf;
    output->places = json_places_start(buf);
    output->dot = {out, place_cursor_start(buf), 0};
    switch (kind) {
    case PARSE_OUTPUT_TREE: break;
    case PARSE_OUTPUT_JSON: json_write_document_start(out, file_name); break;
    case PARSE_OUTPUT_DOT: dot_write_start(&output->dot, file_name); break;
    }
}

void tree_output_statement(tree_output* output, statement* statement,
                           const statement_place* places) {
    switch (output->kind) {
    case PARSE_OUTPUT_TREE: print_statement(0, statement); break;
    case PARSE_OUTPUT_JSON:
        json_write_item_separator(output->out, output->statements);
        json_write_statement(output->out, statement, places, &output->places);
        break;
    case PARSE_OUTPUT_DOT: dot_write_statement(&output->dot, statement); break;
    }
    output->statements++;
}

// The errors kept so far, the first alone and then all in their list.
static void write_kept_errors(tree_output* output) {
    if (output->errors == 0 || output->out_of_memory) return;
    const char* text = output->kept_errors.text;
    write_bytes(output->out, text, output->first_error_length);
    json_write_errors_start(output->out);
    json_write_item_separator(output->out, 0);
    write_bytes(output->out, text, output->kept_errors.length);
}

void tree_output_statements_end(tree_output* output) {
    switch (output->kind) {
    case PARSE_OUTPUT_TREE: break;
    case PARSE_OUTPUT_JSON:
        json_write_statements_end(output->out, output->statements);
        write_kept_errors(output);
        break;
    case PARSE_OUTPUT_DOT: break;
    }
    output->statements_ended = true;
}

// Among the statements an error is kept; after them it is written at once.
static void write_json_error(tree_output* output, const reported_error* error) {
    if (output->statements_ended) {
        // The first error stands alone as "error" too.
        if (output->errors == 0) {
            json_write_error(output->out, error);
            json_write_errors_start(output->out);
        }
        json_write_item_separator(output->out, output->errors);
        json_write_error(output->out, error);
        return;
    }
    stream_writer* kept = &error_block;
    kept->out = nullptr;
    kept->used = 0;
    kept->memory = &output->kept_errors;
    kept->failed = false;
    // The list's first separator is written with the list.
    if (output->errors) json_write_item_separator(kept, output->errors);
    json_write_error(kept, error);
    if (output->errors == 0) output->first_error_length = kept->used;
    stream_flush(kept);
    if (kept->failed) output->out_of_memory = true;
}

void tree_output_error(tree_output* output, const reported_error* error) {
    switch (output->kind) {
    case PARSE_OUTPUT_TREE: break;
    case PARSE_OUTPUT_JSON: write_json_error(output, error); break;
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
    free(output->kept_errors.text);
    output->kept_errors = {};
}
