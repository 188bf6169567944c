#include "parse_run.h"

#include "error_message.h"
#include "error_report.h"
#include "malloc.h"
#include "parser.h"
#include "statement_reader.h"
#include "token_list.h"
#include "tree_places.h"

// The library's parse in progress, for parse_run_input_failure: the
// library's check ends the parse deep inside the parser, and only this record
// says which statement was being read and how the output must be completed.
struct library_parse {
    const uint8_t* buf;
    int size;
    parse_options options;
    tree_output* output;
    const token_reader* reader;
    int statement_start;   // the offset of the first token of that statement
    bool in_parser;        // inside parse_statement, where the input may fail a check
    bool else_may_follow;  // the statement before it ends with an if and no else
};

static library_parse* running;

// One run's output at a time goes through here; kept out of the stack, which
// is small in the browser.
static stream_writer output_block;

static stream_writer* output_to(FILE* out) {
    output_block.out = out;
    output_block.used = 0;
    return &output_block;
}

static void report(const parse_options* options, const uint8_t* buf, int size,
                   const reported_error* error, source_place place) {
    if (!options->report) return;
    write_located_error(stderr, options->file_name, buf, size, error->offset, place, error->message,
                        error->note, options->color);
}

// The library reads each statement; the first error ends the run in its check.
static int parse_library(const uint8_t* buf, int size, parse_options options, tree_output* output) {
    token_reader reader = {false, {}, {buf, 0, size}};
    library_parse state = {buf, size, options, output, &reader, 0, false, false};
    running = &state;
    // Each tree is written and then dropped, so any number of statements
    // parses in the arena's fixed store.
    while (peek(&reader).type != TOKEN_EOF) {
        state.statement_start = (int)(reader.token.start - buf);
        malloc_class_arena_reset();
        state.in_parser = true;
        statement* statement = parse_statement(&reader);
        state.in_parser = false;
        tree_output_statement(output, statement, state.statement_start);
        state.else_may_follow = ends_open_if(statement);
    }
    malloc_class_arena_reset();
    running = nullptr;
    tree_output_statements_end(output);
    tree_output_end(output, false);
    return 0;
}

// The library's reader stands where the statement reader says it stops.
static bool same_place(const token_reader* library, const token_reader* expected) {
    return library->have_token == expected->have_token &&
           library->lexer_state.offset == expected->lexer_state.offset &&
           (!library->have_token || library->token.start == expected->token.start);
}

bool parse_run_input_failure() {
    library_parse* state = running;
    if (!state || !state->in_parser) return false;
    token_reader at;
    statement_read read = library_first_error(state->buf, state->size, state->statement_start, &at);
    if (read.result == READ_GOOD || !same_place(state->reader, &at)) return false;
    running = nullptr;
    read.else_may_follow = state->else_may_follow;
    reported_error error;
    report_of_read(&read, state->buf, state->size, &error);
    // What is written so far comes before the report, as it would unbuffered.
    stream_flush(state->output->out);
    report(&state->options, state->buf, state->size, &error,
           source_place_of(state->buf, error.offset));
    tree_output_statements_end(state->output);
    tree_output_error(state->output, &error);
    tree_output_end(state->output, false);
    return true;
}

void parse_run_abandon() { running = nullptr; }

// The statement reader reads each statement first; only a good one goes to
// the library, which then cannot fail on it.
static int parse_keep_going(const uint8_t* buf, int size, parse_options options,
                            tree_output* output) {
    statement_reader reader = statement_reader_start(buf, size);
    place_cursor report_places = place_cursor_start(buf);
    statement_read read;
    uint32_t errors = 0;
    bool stopped = false;
    while (read_statement(&reader, &read)) {
        int start = (int)(read.first.start - buf);
        if (read.result == READ_GOOD) {
            token_reader tokens = {false, {}, {buf, start, size}};
            malloc_class_arena_reset();
            tree_output_statement(output, parse_statement(&tokens), start);
            continue;
        }
        if (options.max_errors && errors == options.max_errors) {
            stopped = true;
            break;
        }
        errors++;
        reported_error error;
        report_of_read(&read, buf, size, &error);
        stream_flush(output->out);
        report(&options, buf, size, &error, place_cursor_advance(&report_places, error.offset));
    }
    malloc_class_arena_reset();
    if (stopped && options.report) {
        write_too_many_errors(stderr, options.file_name, options.max_errors, options.color);
    }
    tree_output_statements_end(output);
    // The errors come after the statements in a document: a second reading
    // finds them again, so that memory stays fixed however many there are.
    if (output->kind == PARSE_OUTPUT_JSON && errors) {
        statement_reader again = statement_reader_start(buf, size);
        for (uint32_t written = 0; written < errors && read_statement(&again, &read);) {
            if (read.result == READ_GOOD) continue;
            reported_error error;
            report_of_read(&read, buf, size, &error);
            tree_output_error(output, &error);
            written++;
        }
    }
    tree_output_end(output, stopped);
    return errors ? 1 : 0;
}

int parse_run(const uint8_t* buf, int size, parse_options options, FILE* file) {
    tree_output output;
    tree_output_start(&output, options.output, output_to(file), buf, size, options.file_name);
    return options.keep_going ? parse_keep_going(buf, size, options, &output)
                              : parse_library(buf, size, options, &output);
}

int tokens_run(const uint8_t* buf, int size, parse_options options, FILE* file) {
    stream_writer* out = output_to(file);
    lexer_state lexer = {buf, 0, size};
    bool json = options.output == PARSE_OUTPUT_JSON;
    place_cursor places = place_cursor_start(buf);
    token_list list = {};
    if (json) {
        write_text(out, "{\"tokens\": [");
    } else {
        list = token_list_start(out, buf, size);
    }
    int status = 0;
    for (bool first = true;; first = false) {
        token token = lexer_next_token(&lexer);
        if (json) {
            json_write_item_separator(out, first ? 0 : 1);
            json_write_token(out, token, &places);
        } else {
            token_list_write(&list, token);
        }
        if (token.type == TOKEN_INVALID) status = 1;
        if (token.type == TOKEN_EOF) break;
    }
    if (json) write_text(out, "\n]}\n");
    stream_flush(out);
    return status;
}
