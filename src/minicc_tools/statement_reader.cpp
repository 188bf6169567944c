#include "statement_reader.h"

#include "ast.h"
#include "malloc.h"

// The reading of one statement, step for step as parse_statement takes its
// tokens and its records, so that an error is found at the very token where
// the library stops, and a tree too large for the store at the very request.
struct walk {
    token_reader tokens;
    uint32_t tree_bytes;  // what the library would have taken from the store
    bool store_first;     // stop at the request that does not fit, as the library does
    bool too_large;       // some request did not fit
    token_reader at;      // the token reader at the error
    statement_read* read;
    uint32_t open_ifs;     // ifs on the way down that have not come to their else
    bool ends_if_no_else;  // the last if completed had no else
};

static bool fail(walk* w, read_result result, read_context context, token_type expected,
                 token found) {
    w->read->result = result;
    w->read->context = context;
    w->read->expected = expected;
    w->read->found = found;
    w->at = w->tokens;
    return false;
}

// As malloc_class_arena: the test before the rounding, against what is left.
static bool take_record(walk* w, uint32_t size) {
    if (w->too_large) return true;
    if (size <= class_arena.size - w->tree_bytes) {
        w->tree_bytes += class_arena_rounded(size);
        return true;
    }
    w->too_large = true;
    if (!w->store_first) return true;
    return fail(w, READ_TREE_STORE, CONTEXT_START, TOKEN_INVALID, w->read->first);
}

// As expect_type: the token is taken whatever its type.
static bool take_token(walk* w, token_type expected, read_context context) {
    token token = consume(&w->tokens);
    if (token.type != expected) return fail(w, READ_EXPECTED_TOKEN, context, expected, token);
    w->read->last = token;
    return true;
}

// As parse_expression.
static bool walk_expression(walk* w, read_context context) {
    return take_record(w, sizeof(expression)) && take_token(w, TOKEN_CONSTANT, context);
}

// As parse_statement and parse_statement_if_else; if_depth counts the open
// ifs as the parser counts them.
static bool walk_statement(walk* w, int if_depth, read_context context) {
    if (!take_record(w, sizeof(statement))) return false;
    if (match_type(&w->tokens, TOKEN_IF)) {
        token if_token = w->tokens.token;
        if (if_depth >= max_if_nesting) {
            return fail(w, READ_NESTING, context, TOKEN_IF, if_token);
        }
        w->open_ifs++;
        if (!take_record(w, sizeof(statement_if_else)) ||
            !take_token(w, TOKEN_LPAREN, CONTEXT_IF) || !walk_expression(w, CONTEXT_LPAREN) ||
            !take_token(w, TOKEN_RPAREN, CONTEXT_CONDITION) ||
            !walk_statement(w, if_depth + 1, CONTEXT_THEN)) {
            return false;
        }
        w->open_ifs--;
        if (!match_type(&w->tokens, TOKEN_ELSE)) {
            w->ends_if_no_else = true;
            return true;
        }
        // The else-branch ends the statement: whether an else could follow
        // is its own (`... else if (2) return 3` leaves one open).
        return walk_statement(w, if_depth + 1, CONTEXT_ELSE);
    }
    if (match_type(&w->tokens, TOKEN_RETURN)) {
        if (!walk_expression(w, CONTEXT_RETURN) || !take_record(w, sizeof(statement_return))) {
            return false;
        }
        w->ends_if_no_else = false;
        return true;
    }
    return fail(w, READ_EXPECTED_STATEMENT, context, TOKEN_INVALID, peek(&w->tokens));
}

static walk walk_start(token_reader tokens, bool store_first, statement_read* read) {
    *read = {READ_GOOD, CONTEXT_START, TOKEN_INVALID, peek(&tokens), peek(&tokens), {}, false};
    return {tokens, 0, store_first, false, tokens, read, 0, false};
}

// A token reader with nothing cached, its lexer at offset.
static token_reader tokens_at(const uint8_t* buf, int size, int offset) {
    return {false, {}, {buf, offset, size}};
}

statement_reader statement_reader_start(const uint8_t* buf, int size) {
    return {buf, size, tokens_at(buf, size, 0), 0, false};
}

bool read_statement(statement_reader* reader, statement_read* read) {
    // An else where a statement must start closes an if that a syntax error
    // left open.
    for (;;) {
        token next = peek(&reader->tokens);
        if (next.type == TOKEN_EOF) return false;
        if (next.type != TOKEN_ELSE || reader->open_ifs == 0) break;
        consume(&reader->tokens);
        reader->open_ifs--;
    }
    bool else_may_follow = reader->else_may_follow || reader->open_ifs > 0;
    walk w = walk_start(reader->tokens, false, read);
    bool good = walk_statement(&w, 0, CONTEXT_START);
    read->else_may_follow = else_may_follow;
    if (good && !w.too_large) {
        reader->tokens = w.tokens;
        reader->else_may_follow = w.ends_if_no_else;
        return true;
    }
    reader->else_may_follow = false;
    reader->open_ifs = 0;
    if (good) {
        // Too large a tree, but whole: the reading goes on after it.
        read->result = READ_TREE_STORE;
        read->found = read->first;
        reader->tokens = w.tokens;
        return true;
    }
    int found = (int)(read->found.start - reader->buf);
    reader->tokens = tokens_at(reader->buf, reader->size, found);
    if (read->result == READ_NESTING) return true;
    reader->open_ifs = w.open_ifs;
    for (;;) {
        token_type type = peek(&reader->tokens).type;
        if (type == TOKEN_IF || type == TOKEN_RETURN || type == TOKEN_EOF) break;
        consume(&reader->tokens);
    }
    return true;
}

statement_read library_first_error(const uint8_t* buf, int size, int offset, token_reader* at) {
    statement_read read;
    walk w = walk_start(tokens_at(buf, size, offset), true, &read);
    if (walk_statement(&w, 0, CONTEXT_START)) read.result = READ_GOOD;
    *at = w.at;
    return read;
}

uint32_t tree_bytes_return() {
    return class_arena_rounded(sizeof(statement)) + class_arena_rounded(sizeof(expression)) +
           class_arena_rounded(sizeof(statement_return));
}

uint32_t tree_bytes_if() {
    return class_arena_rounded(sizeof(statement)) + class_arena_rounded(sizeof(statement_if_else)) +
           class_arena_rounded(sizeof(expression));
}
