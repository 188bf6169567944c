// The parser and the tree printer over arbitrary bytes, statement after
// statement as minicc-parse runs them. A syntax error ends a run through the
// fatal check; here the check hands control back through longjmp, and its
// report and diagnostic line are checked against the token that caused it.
// Every accepted statement is printed, and the printed tree, lexed again,
// must hold the source statement's constants in the same order and one
// statement line per if and return.
//
// The same bytes then go through minicc-parse's writers: the JSON documents
// of the trees and of the tokens must parse, every place in them must agree
// with a plain recount, a syntax error must be recognised as the input's and
// close the document, and the token listing and the digraph must be whole.
#include <setjmp.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "ast_print.h"
#include "capture.h"
#include "json_check.h"
#include "lexer.h"
#include "malloc.h"
#include "parse_run.h"
#include "parser.h"
#include "recount.h"

struct fatal_report {
    const char* condition;
    const char* file;
    unsigned int line;
    const char* function;
};

static jmp_buf fatal_jump;
static fatal_report fatal;
static bool in_parse_run;   // parse_run, not the parser alone, is running
static bool input_failure;  // what parse_run_input_failure said

// This program's binding of the fatal check; the library's hosted binding
// is then not linked.
void assert_fail(const char* condition, const char* file, unsigned int line, const char* function) {
    fatal = {condition, file, line, function};
    if (in_parse_run) input_failure = parse_run_input_failure(condition, file, line, function);
    longjmp(fatal_jump, 1);
}

// What one lexing pass finds in a text: its constants' texts, in order, and
// counts of the tokens and names that the checks compare.
struct census {
    const uint8_t** constants;  // the first `capacity` of them
    size_t* constant_lengths;
    size_t capacity;
    size_t constant_count;
    size_t if_count, return_count, else_count;
    size_t lparen_count, rparen_count;
    size_t if_name_count, return_name_count, nullptr_count;
};

static bool text_is(token t, const char* text) {
    size_t n = strlen(text);
    return (size_t)(t.end - t.start) == n && memcmp(t.start, text, n) == 0;
}

// Adds what one lexing pass finds in buf to c.
static void count_tokens(census* c, const uint8_t* buf, size_t size);

static census new_census(size_t capacity) {
    census c = {};
    c.capacity = capacity;
    c.constants = (const uint8_t**)malloc((capacity + 1) * sizeof *c.constants);
    c.constant_lengths = (size_t*)malloc((capacity + 1) * sizeof *c.constant_lengths);
    return c;
}

static void free_census(census* c) {
    free(c->constants);
    free(c->constant_lengths);
}

// A text of n bytes holds at most n / 2 + 1 constants.
static census take_census(const uint8_t* buf, size_t size) {
    census c = new_census(size / 2 + 1);
    count_tokens(&c, buf, size);
    return c;
}

// The tree line by line, each from its first non-blank byte: the indentation
// grows with the depth, and lexing it, blank by blank, would cost the square
// of the depth for nothing.
__attribute__((no_sanitize("coverage"))) static census take_tree_census(const char* tree,
                                                                        size_t size,
                                                                        size_t capacity) {
    census c = new_census(capacity);
    const char* end = tree + size;
    for (const char* line = tree; line < end;) {
        const char* line_end = (const char*)memchr(line, '\n', (size_t)(end - line));
        line_end = line_end ? line_end + 1 : end;
        const char* text = line;
        while (text < line_end && *text == ' ') text++;
        count_tokens(&c, (const uint8_t*)text, (size_t)(line_end - text));
        line = line_end;
    }
    return c;
}

static void count_tokens(census* c, const uint8_t* buf, size_t size) {
    lexer_state state = {buf, 0, (int)size};
    for (token t = lexer_next_token(&state); t.type != TOKEN_EOF; t = lexer_next_token(&state)) {
        switch (t.type) {
        case TOKEN_CONSTANT:
            if (c->constant_count < c->capacity) {
                c->constants[c->constant_count] = t.start;
                c->constant_lengths[c->constant_count] = (size_t)(t.end - t.start);
            }
            c->constant_count++;
            break;
        case TOKEN_IF: c->if_count++; break;
        case TOKEN_RETURN: c->return_count++; break;
        case TOKEN_ELSE: c->else_count++; break;
        case TOKEN_LPAREN: c->lparen_count++; break;
        case TOKEN_RPAREN: c->rparen_count++; break;
        case TOKEN_IDENTIFIER:
            if (text_is(t, "STATEMENT_IF_ELSE")) c->if_name_count++;
            if (text_is(t, "STATEMENT_RETURN")) c->return_name_count++;
            if (text_is(t, "nullptr")) c->nullptr_count++;
            break;
        default: break;
        }
    }
}

static void check_tree(const uint8_t* source, size_t source_size, const char* tree,
                       size_t tree_size) {
    fuzz_check(tree_size > 0 && tree[tree_size - 1] == '\n', "tree of %zu bytes", tree_size);
    census s = take_census(source, source_size);
    census t = take_tree_census(tree, tree_size, s.constant_count);
    fuzz_check(s.constant_count == t.constant_count, "%zu constants in the source, %zu in the tree",
               s.constant_count, t.constant_count);
    for (size_t i = 0; i < s.constant_count; i++) {
        fuzz_check(s.constant_lengths[i] == t.constant_lengths[i] &&
                       memcmp(s.constants[i], t.constants[i], s.constant_lengths[i]) == 0,
                   "constant %zu: source '%.*s', tree '%.*s'", i, (int)s.constant_lengths[i],
                   (const char*)s.constants[i], (int)t.constant_lengths[i],
                   (const char*)t.constants[i]);
    }
    fuzz_check(t.if_name_count == s.if_count && t.return_name_count == s.return_count,
               "if %zu return %zu in the source, %zu and %zu in the tree", s.if_count,
               s.return_count, t.if_name_count, t.return_name_count);
    fuzz_check(t.nullptr_count == s.if_count - s.else_count, "%zu nullptr for %zu if and %zu else",
               t.nullptr_count, s.if_count, s.else_count);
    fuzz_check(t.lparen_count == t.rparen_count, "%zu ( and %zu ) in the tree", t.lparen_count,
               t.rparen_count);
    free_census(&s);
    free_census(&t);
}

// The fatal check of a syntax error: its place, and the diagnostic line that
// comes before it, with the numbers of the offending token's type.
static void check_syntax_error(const token_reader* reader, const char* out, size_t out_size) {
    char line[128];
    fuzz_check(out_size < sizeof line, "diagnostic of %zu bytes", out_size);
    memcpy(line, out, out_size);
    line[out_size] = '\0';
    char expected[128];
    if (strcmp(fatal.condition, "token.type == token_type") == 0) {
        fuzz_check(strcmp(fatal.file, "parser.cpp") == 0 && fatal.line == 40 &&
                       strcmp(fatal.function, "expect_type") == 0,
                   "%s:%u %s", fatal.file, fatal.line, fatal.function);
        // The token has been consumed but stays in place in the reader.
        fuzz_check(!reader->have_token, "a token is still cached");
        unsigned found = reader->token.type;
        bool wanted_ok = false;
        static const unsigned wanted_types[] = {TOKEN_CONSTANT, TOKEN_LPAREN, TOKEN_RPAREN};
        for (unsigned wanted : wanted_types) {
            snprintf(expected, sizeof expected, "token.type=%u token_type=%u\n", found, wanted);
            if (found != wanted && strcmp(line, expected) == 0) wanted_ok = true;
        }
        fuzz_check(wanted_ok, "diagnostic '%s' for a token of type %u", line, found);
    } else if (strcmp(fatal.condition, "\"expected statement\"") == 0) {
        fuzz_check(strcmp(fatal.file, "parser.cpp") == 0 && fatal.line == 86 &&
                       strcmp(fatal.function, "parse_statement") == 0,
                   "%s:%u %s", fatal.file, fatal.line, fatal.function);
        // The token has only been looked at.
        fuzz_check(reader->have_token, "no token is cached");
        unsigned found = reader->token.type;
        fuzz_check(found != TOKEN_IF && found != TOKEN_RETURN, "a statement starts with %u", found);
        snprintf(expected, sizeof expected, "token_type=%u\n", found);
        fuzz_check(strcmp(line, expected) == 0, "diagnostic '%s', expected '%s'", line, expected);
    } else {
        // The two refusals of a statement too large: too deeply nested, or
        // (a wide tree within that bound) more records than the arena holds.
        fuzz_check(strcmp(fatal.condition, "if_depth < max_if_nesting") == 0 ||
                       strcmp(fatal.condition, "size <= class_arena.size - class_arena.ix") == 0,
                   "unexpected check '%s' at %s:%u %s", fatal.condition, fatal.file, fatal.line,
                   fatal.function);
        fuzz_check(out_size == 0, "output before the check '%s': '%s'", fatal.condition, line);
    }
}

struct written {
    char* data;
    size_t size;
    FILE* stream;
};

static FILE* open_written(written* w) {
    w->data = nullptr;
    w->size = 0;
    w->stream = open_memstream(&w->data, &w->size);
    if (!w->stream) abort();
    return w->stream;
}

// parse_run with one output; true if it ended at a failure of the input.
// Static: the record lives across the longjmp.
static bool run_writer(const uint8_t* buf, int size, parse_output output, written* w) {
    static bool failed;
    failed = false;
    malloc_class_arena_reset();
    open_written(w);
    in_parse_run = true;
    input_failure = false;
    if (setjmp(fatal_jump) == 0) {
        parse_run(buf, size, {"input.c", output, false, false}, w->stream);
    } else {
        fuzz_check(input_failure, "check '%s' at %s:%u is no failure of the input", fatal.condition,
                   fatal.file, fatal.line);
        parse_run_abandon();
        failed = true;
    }
    in_parse_run = false;
    fclose(w->stream);
    return failed;
}

static void check_writers(const uint8_t* buf, int size) {
    written w;
    bool failed = run_writer(buf, size, PARSE_OUTPUT_JSON, &w);
    check_tree_document(w.data, w.size, buf, size, failed);
    free(w.data);

    failed = run_writer(buf, size, PARSE_OUTPUT_DOT, &w);
    fuzz_check(w.size >= 2 && memcmp(w.data + w.size - 2, "}\n", 2) == 0, "digraph not closed");
    free(w.data);

    open_written(&w);
    int status = tokens_run(buf, size, {"input.c", PARSE_OUTPUT_JSON, false, false}, w.stream);
    fclose(w.stream);
    check_tokens_document(w.data, w.size, buf, size, status);
    free(w.data);

    // One line per token, each starting with the recounted place.
    open_written(&w);
    tokens_run(buf, size, {"input.c", PARSE_OUTPUT_TREE, false, false}, w.stream);
    fclose(w.stream);
    lexer_state state = {buf, 0, size};
    recount r = {buf, 0, 1, 1};
    const char* line = w.data;
    for (;;) {
        token token = lexer_next_token(&state);
        recount_to(&r, (int)(token.start - buf));
        char place[32];
        int length = snprintf(place, sizeof place, "%d:%d ", r.line, r.column);
        fuzz_check(line < w.data + w.size && memcmp(line, place, (size_t)length) == 0,
                   "listing line for %s", place);
        line = (const char*)memchr(line, '\n', (size_t)(w.data + w.size - line)) + 1;
        if (token.type == TOKEN_EOF) break;
    }
    fuzz_check(line == w.data + w.size, "listing longer than the tokens");
    free(w.data);
}

static const size_t max_writers_input = 256;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    // Exactly the input's size, so that a read past the end is reported.
    uint8_t* buf = (uint8_t*)malloc(size ? size : 1);
    if (size) memcpy(buf, data, size);
    // Static: these live across the longjmp. One capture for the whole
    // input; each statement's output is what it added.
    static token_reader reader;
    static capture out;
    static size_t before;
    reader = {false, {}, {buf, 0, (int)size}};
    capture_begin(&out);
    for (;;) {
        malloc_class_arena_reset();
        token first = peek(&reader);
        if (first.type == TOKEN_EOF) break;
        fflush(stderr);
        before = out.size;
        if (setjmp(fatal_jump) != 0) {
            fflush(stderr);
            check_syntax_error(&reader, out.data + before, out.size - before);
            break;
        }
        statement* statement = parse_statement(&reader);
        // Parsing writes nothing; all of the output is the tree.
        fflush(stderr);
        fuzz_check(out.size == before, "the parser wrote %zu bytes", out.size - before);
        print_statement(0, statement);
        fflush(stderr);
        // The statement's tokens: from its first up to the one it left cached,
        // or up to where the lexer stands.
        const uint8_t* end = reader.have_token ? reader.token.start
                                               : reader.lexer_state.buf + reader.lexer_state.offset;
        check_tree(first.start, (size_t)(end - first.start), out.data + before, out.size - before);
    }
    capture_end(&out);
    free(out.data);

    // The writers' own output goes to memory streams; the library's
    // diagnostic lines on stderr are captured and dropped. A document holds
    // some 80 bytes a token, and its parse dominates the run: longer inputs
    // would cut the runs per second tenfold for no new paths.
    if (size <= max_writers_input) {
        capture_begin(&out);
        check_writers(buf, (int)size);
        capture_end(&out);
        free(out.data);
    }
    free(buf);
    return 0;
}
