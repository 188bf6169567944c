// The parser and the tree printer over arbitrary bytes, statement after
// statement as minicc-parse runs them. A syntax error ends a run through the
// fatal check; here the check hands control back through longjmp. Before
// each statement the statement reader foresees the library's first error in
// it: the library must fail exactly there, with the diagnostic line of that
// token, or parse the statement when none is foreseen. Every accepted
// statement is printed, and the printed tree, lexed again, must hold the
// source statement's constants in the same order and one statement line per
// if and return. The reader, walking the whole input, must move forward at
// every statement and agree with the library up to its first error.
//
// The same bytes then go through minicc-parse's writers: the JSON documents
// of the trees (stopping at the first error and keeping going) and of the
// tokens must parse, every place in them must agree with a plain recount, a
// syntax error must be recognised as the input's and close the document, no
// check may fail while keeping going, the document for programs must write
// the command's text, and the token listing and the digraph must be whole.
#include <setjmp.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "ast_print.h"
#include "capture.h"
#include "document.h"
#include "json_check.h"
#include "lexer.h"
#include "malloc.h"
#include "parse_run.h"
#include "parser.h"
#include "recount.h"
#include "statement_reader.h"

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
static bool in_document;    // minicc_parse_document, where no check may fail

// This program's binding of the fatal check; the library's hosted binding
// is then not linked.
void assert_fail(const char* condition, const char* file, unsigned int line, const char* function) {
    fuzz_check(!in_document, "check '%s' at %s:%u inside the document", condition, file, line);
    fatal = {condition, file, line, function};
    if (in_parse_run) input_failure = parse_run_input_failure();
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

// The fatal check the library failed on a statement: the statement reader
// must have foreseen it, with the library's token reader where it stands,
// and the diagnostic line before it carries the numbers of the token found.
static void check_library_error(const statement_read* foreseen, const token_reader* at,
                                const token_reader* reader, const char* out, size_t out_size) {
    fuzz_check(foreseen->result != READ_GOOD,
               "check '%s' at %s:%u on a statement the reader finds good", fatal.condition,
               fatal.file, fatal.line);
    fuzz_check(reader->have_token == at->have_token &&
                   reader->lexer_state.offset == at->lexer_state.offset &&
                   (!reader->have_token || reader->token.start == at->token.start),
               "the library stopped at offset %d, the reader foresaw %d",
               reader->lexer_state.offset, at->lexer_state.offset);
    char line[128];
    fuzz_check(out_size < sizeof line, "diagnostic of %zu bytes", out_size);
    memcpy(line, out, out_size);
    line[out_size] = '\0';
    char expected[128] = "";
    unsigned found = foreseen->found.type;
    if (foreseen->result == READ_EXPECTED_TOKEN) {
        // The token has been taken but stays in place in the reader.
        fuzz_check(!reader->have_token, "a token is still cached");
        snprintf(expected, sizeof expected, "token.type=%u token_type=%u\n", found,
                 (unsigned)foreseen->expected);
    } else if (foreseen->result == READ_EXPECTED_STATEMENT) {
        // The token has only been looked at.
        fuzz_check(reader->have_token, "no token is cached");
        fuzz_check(found != TOKEN_IF && found != TOKEN_RETURN, "a statement starts with %u", found);
        snprintf(expected, sizeof expected, "token_type=%u\n", found);
    }
    // The limits write no diagnostic line before their check.
    fuzz_check(strcmp(line, expected) == 0, "diagnostic '%s', expected '%s'", line, expected);
}

// The statement reader over the whole input: every call moves forward, a
// good statement ends where the library's did, and the first error is the
// library's, except that a statement with a syntax error reports it where
// the library ran out of tree store first.
struct library_statement {
    int start, end;  // the statement's first byte and the byte after its last token
};

static void check_reader(const uint8_t* buf, int size, const library_statement* good,
                         size_t good_count, const statement_read* first_error) {
    statement_reader reader = statement_reader_start(buf, size);
    statement_read read;
    int before = -1;
    size_t index = 0;
    bool at_first_error = true;
    while (read_statement(&reader, &read)) {
        int place = (int)(read.found.start - buf);
        int position = (int)(read.first.start - buf);
        fuzz_check(position > before && read.found.start >= read.first.start,
                   "a statement at %d after one at %d", position, before);
        before = position;
        if (!at_first_error) continue;
        if (read.result == READ_GOOD) {
            fuzz_check(index < good_count,
                       "the reader finds more good statements than the library");
            fuzz_check((int)(read.first.start - buf) == good[index].start &&
                           (int)(read.last.end - buf) == good[index].end,
                       "statement %zu: the reader reads %d-%d, the library %d-%d", index,
                       (int)(read.first.start - buf), (int)(read.last.end - buf), good[index].start,
                       good[index].end);
            index++;
            continue;
        }
        at_first_error = false;
        fuzz_check(index == good_count && first_error->result != READ_GOOD,
                   "the reader finds an error at %d after %zu statements, the library none", place,
                   index);
        if (first_error->result == READ_TREE_STORE && read.result != READ_TREE_STORE) {
            fuzz_check(read.result == READ_EXPECTED_TOKEN || read.result == READ_EXPECTED_STATEMENT,
                       "a limit after the tree store's");
            continue;
        }
        fuzz_check(
            read.result == first_error->result && read.found.start == first_error->found.start,
            "the reader's first error %u at %d, the library's %u at %d", (unsigned)read.result,
            place, (unsigned)first_error->result, (int)(first_error->found.start - buf));
    }
    fuzz_check(!at_first_error || (index == good_count && first_error->result == READ_GOOD),
               "the reader finds %zu good statements and no error, the library %zu", index,
               good_count);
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
// With keep_going no check may fail at all. Static: the record lives across
// the longjmp.
static bool run_writer(const uint8_t* buf, int size, parse_options options, written* w) {
    static bool failed;
    failed = false;
    malloc_class_arena_reset();
    open_written(w);
    in_parse_run = true;
    input_failure = false;
    if (setjmp(fatal_jump) == 0) {
        failed = parse_run(buf, size, options, w->stream) != 0;
    } else {
        fuzz_check(!options.keep_going, "check '%s' at %s:%u while keeping going", fatal.condition,
                   fatal.file, fatal.line);
        fuzz_check(input_failure, "check '%s' at %s:%u is no failure of the input", fatal.condition,
                   fatal.file, fatal.line);
        parse_run_abandon();
        failed = true;
    }
    in_parse_run = false;
    fclose(w->stream);
    return failed;
}

static parse_options writer_options(parse_output output, bool keep_going) {
    return {"input.c", output, false, false, keep_going, 0};
}

static void check_writers(const uint8_t* buf, int size) {
    written w;
    bool failed = run_writer(buf, size, writer_options(PARSE_OUTPUT_JSON, false), &w);
    check_tree_document(w.data, w.size, buf, size, failed, false);
    free(w.data);

    // Every error, and the document for programs writes the same text, that
    // of standard input.
    parse_options keep_going = writer_options(PARSE_OUTPUT_JSON, true);
    keep_going.file_name = "<stdin>";
    failed = run_writer(buf, size, keep_going, &w);
    check_tree_document(w.data, w.size, buf, size, failed, true);
    in_document = true;
    minicc_document* document = minicc_parse_document(buf, (size_t)size);
    in_document = false;
    fuzz_check(document != nullptr, "no document");
    const char* json = minicc_document_json(document);
    fuzz_check(json && strlen(json) == w.size && memcmp(json, w.data, w.size) == 0,
               "the document's JSON is not the command's");
    fuzz_check((document->error_count != 0) == failed, "%zu errors in the document",
               (size_t)document->error_count);
    minicc_document_free(document);
    free(w.data);

    for (int keep_going = 0; keep_going < 2; keep_going++) {
        run_writer(buf, size, writer_options(PARSE_OUTPUT_DOT, keep_going != 0), &w);
        fuzz_check(w.size >= 2 && memcmp(w.data + w.size - 2, "}\n", 2) == 0, "digraph not closed");
        free(w.data);
    }

    open_written(&w);
    int status = tokens_run(buf, size, writer_options(PARSE_OUTPUT_JSON, false), w.stream);
    fclose(w.stream);
    check_tokens_document(w.data, w.size, buf, size, status);
    free(w.data);

    // One line per token, each starting with the recounted place.
    open_written(&w);
    tokens_run(buf, size, writer_options(PARSE_OUTPUT_TREE, false), w.stream);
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

// Every statement ends with the constant of its last return.
static int statement_end(const uint8_t* buf, const statement* s) {
    while (s->type == STATEMENT_IF_ELSE) {
        s = s->statement_if_else->statement_else ? s->statement_if_else->statement_else
                                                 : s->statement_if_else->statement_if;
    }
    return (int)(s->statement_return->expression->constant.end - buf);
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
    static library_statement* good;
    static size_t good_count;
    static statement_read first_error;
    static token_reader foreseen_at;
    // A statement takes two bytes or more.
    good = (library_statement*)malloc((size / 2 + 1) * sizeof *good);
    good_count = 0;
    first_error = {};
    reader = {false, {}, {buf, 0, (int)size}};
    capture_begin(&out);
    for (;;) {
        malloc_class_arena_reset();
        token first = peek(&reader);
        if (first.type == TOKEN_EOF) break;
        statement_read foreseen =
            library_first_error(buf, (int)size, (int)(first.start - buf), &foreseen_at);
        fflush(stderr);
        before = out.size;
        if (setjmp(fatal_jump) != 0) {
            fflush(stderr);
            check_library_error(&first_error, &foreseen_at, &reader, out.data + before,
                                out.size - before);
            break;
        }
        first_error = foreseen;
        statement* statement = parse_statement(&reader);
        fuzz_check(foreseen.result == READ_GOOD,
                   "the reader foresaw error %u at %d, the library parsed",
                   (unsigned)foreseen.result, (int)(foreseen.found.start - buf));
        // Parsing writes nothing; all of the output is the tree.
        fflush(stderr);
        fuzz_check(out.size == before, "the parser wrote %zu bytes", out.size - before);
        print_statement(0, statement);
        fflush(stderr);
        good[good_count++] = {(int)(first.start - buf), statement_end(buf, statement)};
        // The statement's tokens: from its first up to the one it left cached,
        // or up to where the lexer stands.
        const uint8_t* end = reader.have_token ? reader.token.start
                                               : reader.lexer_state.buf + reader.lexer_state.offset;
        check_tree(first.start, (size_t)(end - first.start), out.data + before, out.size - before);
    }
    capture_end(&out);
    free(out.data);
    check_reader(buf, (int)size, good, good_count, &first_error);
    free(good);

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
