#include "parse_run.h"

#include <stdlib.h>

#include "error_message.h"
#include "error_report.h"
#include "malloc.h"
#include "parser.h"
#include "statement_reader.h"
#include "token_list.h"

// An error the library is about to stop at, for parse_run_input_failure: the
// reading found it before the library reads the statement, and the
// library's check only confirms that it stopped there.
struct pending_error {
    const uint8_t* buf;
    int size;
    const parse_options* options;
    tree_output* output;
    const token_reader* library;  // the library's token reader
    token_reader at;              // where it must stand when its check fails
    reported_error error;
};

static pending_error* pending;

// One run's output at a time goes through here; kept out of the stack, which
// is small in the browser.
static stream_writer output_block;

static stream_writer* output_to(FILE* out) {
    output_block.out = out;
    output_block.used = 0;
    return &output_block;
}

static void report(const parse_options* options, const uint8_t* buf, int size,
                   const reported_error* error) {
    if (!options->report) return;
    write_reported_error(stderr, options->file_name, buf, size, error, options->color);
}

// The library's reader stands where the reading says it stops.
static bool same_place(const token_reader* library, const token_reader* expected) {
    return library->have_token == expected->have_token &&
           library->lexer_state.offset == expected->lexer_state.offset &&
           (!library->have_token || library->token.start == expected->token.start);
}

// What is written so far comes before the report, as it would unbuffered.
static void end_with_error(const parse_options* options, const uint8_t* buf, int size,
                           tree_output* output, const reported_error* error) {
    stream_flush(output->out);
    report(options, buf, size, error);
    tree_output_error(output, error);
    tree_output_end(output, false);
}

bool parse_run_input_failure() {
    pending_error* state = pending;
    if (!state || !same_place(state->library, &state->at)) return false;
    pending = nullptr;
    end_with_error(state->options, state->buf, state->size, state->output, &state->error);
    return true;
}

// The places of the JSON's statements, for the run in progress; freed when
// it ends or is abandoned.
static statement_place* run_places;

static void free_run_places() {
    free(run_places);
    run_places = nullptr;
}

void parse_run_abandon() {
    pending = nullptr;
    free_run_places();
}

// The library reads every statement the reading finds good, and the first
// error it stops at ends the run inside its check. Its tree is built from a
// reader of its own at the statement's first token: a token cached or not,
// the lexer stands at the same place when each check fails.
static int parse_library(const uint8_t* buf, int size, const parse_options* options,
                         statement_reader* reader, tree_output* output) {
    reader->library_order = true;
    place_cursor places = place_cursor_start(buf);
    statement_read read;
    while (read_statement(reader, &read)) {
        int start = (int)(read.first.start - buf);
        token_reader tokens = {false, {}, {buf, start, size}};
        malloc_class_arena_reset();
        if (read.result == READ_GOOD) {
            tree_output_statement(output, parse_statement(&tokens), reader->places);
            continue;
        }
        tree_output_statements_end(output);
        pending_error state = {buf, size, options, output, &tokens, read.at, {}};
        report_of_read(&read, buf, size, &places, &state.error);
        pending = &state;
        parse_statement(&tokens);
        // The library read on where the reading said it stops: it is the
        // reading that is wrong, and the error stands.
        pending = nullptr;
        malloc_class_arena_reset();
        end_with_error(options, buf, size, output, &state.error);
        return 1;
    }
    malloc_class_arena_reset();
    tree_output_statements_end(output);
    tree_output_end(output, false);
    return 0;
}

// Only a good statement goes to the library, which then cannot fail on it.
static int parse_keep_going(const uint8_t* buf, int size, const parse_options* options,
                            statement_reader* reader, tree_output* output) {
    place_cursor places = place_cursor_start(buf);
    statement_read read;
    uint32_t errors = 0;
    bool stopped = false;
    while (read_statement(reader, &read)) {
        int start = (int)(read.first.start - buf);
        if (read.result == READ_GOOD) {
            token_reader tokens = {false, {}, {buf, start, size}};
            malloc_class_arena_reset();
            tree_output_statement(output, parse_statement(&tokens), reader->places);
            continue;
        }
        if (options->max_errors && errors == options->max_errors) {
            stopped = true;
            break;
        }
        errors++;
        reported_error error;
        report_of_read(&read, buf, size, &places, &error);
        stream_flush(output->out);
        report(options, buf, size, &error);
        tree_output_error(output, &error);
    }
    malloc_class_arena_reset();
    if (stopped && options->report) {
        write_too_many_errors(stderr, options->file_name, options->max_errors, options->color);
    }
    tree_output_statements_end(output);
    tree_output_end(output, stopped);
    return errors ? 1 : 0;
}

int parse_run(const uint8_t* buf, int size, parse_options options, FILE* file) {
    statement_reader reader = statement_reader_start(buf, size);
    // Only the JSON places the statements inside a tree.
    if (options.output == PARSE_OUTPUT_JSON) {
        free_run_places();  // of a run its binding left without abandoning it
        run_places =
            (statement_place*)malloc(statement_places_capacity() * sizeof(statement_place));
        if (!run_places) return 2;
        reader.places = run_places;
    }
    tree_output output;
    tree_output_start(&output, options.output, output_to(file), buf, options.file_name);
    int status = options.keep_going ? parse_keep_going(buf, size, &options, &reader, &output)
                                    : parse_library(buf, size, &options, &reader, &output);
    free_run_places();
    return output.out_of_memory ? 2 : status;
}

int trace_run(const uint8_t* buf, int size, parse_options options, FILE* file) {
    stream_writer* out = output_to(file);
    step_sink steps = step_sink_start(
        options.output == PARSE_OUTPUT_JSON ? STEP_SINK_JSON : STEP_SINK_TEXT, out, buf, size);
    statement_reader reader = statement_reader_traced(buf, size, &steps);
    // Without -k the reading stops where the library would.
    reader.library_order = !options.keep_going;
    place_cursor places = place_cursor_start(buf);
    statement_read read;
    uint32_t errors = 0;
    bool stopped = false;
    while (read_statement(&reader, &read)) {
        if (read.result == READ_GOOD) continue;
        if (options.keep_going && options.max_errors && errors == options.max_errors) {
            stopped = true;
            break;
        }
        errors++;
        reported_error error;
        report_of_read(&read, buf, size, &places, &error);
        stream_flush(out);
        report(&options, buf, size, &error);
        if (!options.keep_going) break;
    }
    stream_flush(out);
    if (stopped && options.report) {
        write_too_many_errors(stderr, options.file_name, options.max_errors, options.color);
    }
    return errors ? 1 : 0;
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
