#include "parse_run.h"

#include <string.h>

#include "ast_print.h"
#include "dot_writer.h"
#include "error_report.h"
#include "json_writer.h"
#include "malloc.h"
#include "parser.h"
#include "syntax_check.h"
#include "token_list.h"

// The parse in progress, for parse_run_input_failure: the library's check
// ends the parse deep inside the parser, and only this record says which
// statement was being read and how the output must be completed.
struct parse_run_state {
    const uint8_t* buf;
    int size;
    parse_options options;
    stream_writer* out;
    const token_reader* reader;
    int statement_start;  // the offset of the first token of that statement
    int statements;       // written so far
    place_cursor* places;
    dot_writer* dot;
};

static parse_run_state* running;

// One run's output at a time goes through here; kept out of the stack, which
// is small in the browser.
static stream_writer output;

static stream_writer* output_to(FILE* out) {
    output.out = out;
    output.used = 0;
    return &output;
}

static void write_start(parse_run_state* state) {
    if (state->options.output == PARSE_OUTPUT_JSON) {
        write_text(state->out, "{\"file\": ");
        json_write_cstring(state->out, state->options.file_name);
        write_text(state->out, ", \"statements\": [");
    } else if (state->options.output == PARSE_OUTPUT_DOT) {
        dot_write_start(state->dot, state->options.file_name);
    }
}

static void write_statement(parse_run_state* state, statement* statement) {
    switch (state->options.output) {
    case PARSE_OUTPUT_TREE: print_statement(0, statement); break;
    case PARSE_OUTPUT_JSON:
        write_text(state->out, state->statements ? ",\n  " : "\n  ");
        json_write_statement(state->out, statement, state->places);
        break;
    case PARSE_OUTPUT_DOT: dot_write_statement(state->dot, statement); break;
    }
    state->statements++;
}

// Closes the statement list; the caller writes the error, or null.
static void write_json_end(parse_run_state* state) {
    write_text(state->out, state->statements ? "\n], \"error\": " : "], \"error\": ");
}

int parse_run(const uint8_t* buf, int size, parse_options options, FILE* file) {
    stream_writer* out = output_to(file);
    token_reader reader = {false, {}, {buf, 0, size}};
    place_cursor places = place_cursor_start(buf);
    dot_writer dot = {out, place_cursor_start(buf), 0};
    parse_run_state state = {buf, size, options, out, &reader, 0, 0, &places, &dot};
    running = &state;
    write_start(&state);
    // Each tree is written and then dropped, so any number of statements
    // parses in the arena's fixed store.
    while (peek(&reader).type != TOKEN_EOF) {
        state.statement_start = (int)(reader.token.start - buf);
        statement* statement = parse_statement(&reader);
        write_statement(&state, statement);
        malloc_class_arena_reset();
    }
    if (options.output == PARSE_OUTPUT_JSON) {
        write_json_end(&state);
        write_text(out, "null}\n");
    } else if (options.output == PARSE_OUTPUT_DOT) {
        dot_write_end(&dot);
    }
    stream_flush(out);
    running = nullptr;
    return 0;
}

void parse_run_abandon() { running = nullptr; }

// What a failed check of the input says, and where.
struct input_failure {
    int offset;
    const char* expected;  // "statement", a token type's name, or null for a limit
    token_type found;
    char message[syntax_message_capacity];
};

static bool is_store_check(const char* condition, const char* file, const char* function) {
    return strcmp(file, "malloc.cpp") == 0 && strcmp(function, "malloc_class_arena") == 0 &&
           strcmp(condition, "size <= class_arena.size - class_arena.ix") == 0;
}

// The checker reads the statement again from its start; the error it finds
// must be at the token the parser stopped on, or the failure is not the
// input's.
static bool find_syntax_error(const parse_run_state* state, input_failure* failure) {
    syntax_error error = check_statement(state->buf, state->size, state->statement_start);
    if (error.kind == SYNTAX_NONE || error.found.start != state->reader->token.start) return false;
    failure->offset = (int)(error.found.start - state->buf);
    failure->expected = error.kind == SYNTAX_EXPECTED_STATEMENT ? "statement"
                        : error.kind == SYNTAX_EXPECTED_TOKEN   ? token_type_str(error.expected)
                                                                : nullptr;
    failure->found = error.found.type;
    syntax_error_message(error, failure->message);
    return true;
}

static void find_store_limit(const parse_run_state* state, input_failure* failure) {
    lexer_state lexer = {state->buf, state->statement_start, state->size};
    failure->offset = state->statement_start;
    failure->expected = nullptr;
    failure->found = lexer_next_token(&lexer).type;
    snprintf(failure->message, sizeof failure->message,
             "the tree of this statement does not fit the tree store of %u bytes",
             (unsigned)class_arena.size);
}

bool parse_run_input_failure(const char* condition, const char* file, unsigned int line,
                             const char* function) {
    (void)line;
    parse_run_state* state = running;
    if (!state) return false;
    input_failure failure;
    if (is_store_check(condition, file, function)) {
        find_store_limit(state, &failure);
    } else if (strcmp(file, "parser.cpp") != 0 || !find_syntax_error(state, &failure)) {
        return false;
    }
    running = nullptr;
    // What is written so far comes before the report, as it would unbuffered.
    stream_flush(state->out);
    if (state->options.report) {
        write_error_report(stderr, state->options.file_name, state->buf, state->size,
                           failure.offset, failure.message, state->options.color);
    }
    if (state->options.output == PARSE_OUTPUT_JSON) {
        write_json_end(state);
        json_write_error(state->out, state->buf, failure.offset, failure.expected, failure.found,
                         failure.message);
        write_text(state->out, "}\n");
    } else if (state->options.output == PARSE_OUTPUT_DOT) {
        dot_write_end(state->dot);
    }
    stream_flush(state->out);
    return true;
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
            write_text(out, first ? "\n  " : ",\n  ");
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
