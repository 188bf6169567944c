#include "statement_reader.h"

#include <string.h>

#include "ast.h"
#include "malloc.h"

// The reading of one statement, step for step as parse_statement takes its
// tokens and its records, so that an error is found at the very token where
// the library stops, and a tree too large for the store at the very request.
struct walk {
    token_buffer* tokens;
    uint32_t tree_bytes;  // what the library would have taken from the store
    bool store_first;     // stop at the request that does not fit, as the library does
    bool too_large;       // some request did not fit
    statement_read* read;
    uint32_t open_ifs;     // ifs on the way down that have not come to their else
    bool ends_if_no_else;  // the last if completed had no else
    token open_paren;      // the `(` of the condition being read
    uint32_t depth;        // statements open, for the steps
    step_sink* steps;
    place_cursor* places;
    statement_place* statement_places;  // or null
    uint32_t place_capacity;            // 0 without them
};

// Out of line: a reading without steps pays one test for each.
__attribute__((noinline)) static source_place write_step(walk* w, step_kind kind, ::token token) {
    parse_step step = {};
    step.kind = kind;
    step.depth = w->depth;
    step.token = token;
    step.place = place_cursor_at(w->places, (int)(token.start - w->places->buf));
    step.other = -1;
    step_sink_write(w->steps, &step);
    return step.place;
}

// The helpers for each token are for inlining into the walk, whose cost is
// otherwise more in their calls than in their work; writing a step and
// failing are out of line. Not forced: an unoptimised build would give each
// inlined temporary a slot of its own in every level of the recursion.
#define PER_TOKEN inline

static PER_TOKEN source_place emit(walk* w, step_kind kind, ::token token) {
    return w->steps ? write_step(w, kind, token) : source_place{};
}

// As peek and consume, with their steps: a token is looked at when the
// lexer gives it, and taken when the parser takes it.
static PER_TOKEN const token* look(walk* w) {
    bool fresh = !w->tokens->have_token;
    const token* token = token_buffer_peek(w->tokens);
    if (fresh) emit(w, STEP_LOOK, *token);
    return token;
}

static PER_TOKEN const token* take(walk* w) {
    const token* token = look(w);
    token_buffer_consume(w->tokens);
    emit(w, STEP_TAKE, *token);
    return token;
}

static PER_TOKEN bool take_if(walk* w, token_type type) {
    if (look(w)->type != type) return false;
    take(w);
    return true;
}

__attribute__((noinline)) static bool fail(walk* w, read_result result, read_context context,
                                           token_type expected, token found) {
    w->read->result = result;
    w->read->context = context;
    w->read->expected = expected;
    w->read->found = found;
    w->read->at = token_buffer_reader(w->tokens);
    return false;
}

// As malloc_class_arena: the test before the rounding, against what is left.
static PER_TOKEN bool take_record(walk* w, uint32_t size) {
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
static PER_TOKEN bool take_token(walk* w, token_type expected, read_context context) {
    const token* token = take(w);
    if (token->type != expected) return fail(w, READ_EXPECTED_TOKEN, context, expected, *token);
    w->read->last = *token;
    return true;
}

// As parse_expression.
static PER_TOKEN bool walk_expression(walk* w, read_context context) {
    return take_record(w, sizeof(expression)) && take_token(w, TOKEN_CONSTANT, context);
}

// first_place is the one its enter step had: counting it again from the
// start of the input would make a trace cost the square of its length.
__attribute__((noinline)) static void write_leave(walk* w, statement_type type, token first,
                                                  source_place first_place) {
    parse_step step = {};
    step.kind = STEP_LEAVE;
    step.depth = w->depth;
    step.token = w->read->last;
    const uint8_t* buf = w->places->buf;
    step.place = place_cursor_at(w->places, (int)(w->read->last.end - buf));
    step.other = (int)(first.start - buf);
    step.other_place = first_place;
    step.type = type;
    step_sink_write(w->steps, &step);
}

static PER_TOKEN bool leave(walk* w, statement_type type, token first, source_place first_place,
                            uint32_t place) {
    if (place < w->place_capacity) {
        w->statement_places[place].end = (int)(w->read->last.end - w->tokens->buf);
    }
    w->depth--;
    if (w->steps) write_leave(w, type, first, first_place);
    return true;
}

__attribute__((noinline)) static void write_else(walk* w, step_kind kind, ::token token,
                                                 ::token if_token, source_place if_place) {
    parse_step step = {};
    step.kind = kind;
    step.depth = w->depth;
    step.token = token;
    const uint8_t* buf = w->places->buf;
    step.other = (int)(if_token.start - buf);
    step.other_place = if_place;
    step.place = place_cursor_at(w->places, (int)(token.start - buf));
    step_sink_write(w->steps, &step);
}

static PER_TOKEN void emit_else(walk* w, step_kind kind, ::token token, ::token if_token,
                                source_place if_place) {
    if (w->steps) write_else(w, kind, token, if_token, if_place);
}

// The statement's type and its constant, the token just taken.
static void keep_constant(walk* w, statement_place* place, statement_type type) {
    place->type = type;
    place->constant_start = (int)(w->read->last.start - w->tokens->buf);
    place->constant_end = (int)(w->read->last.end - w->tokens->buf);
}

// As parse_statement and parse_statement_if_else; if_depth counts the open
// ifs as the parser counts them.
static bool walk_statement(walk* w, int if_depth, read_context context) {
    if (!take_record(w, sizeof(statement))) return false;
    // The statement is entered at the token it starts with, which the
    // parser looks at first.
    bool fresh = !w->tokens->have_token;
    token first = *token_buffer_peek(w->tokens);
    // Past the store's capacity the statement is no good one: its places
    // are not kept.
    uint32_t place = w->read->place_count++;
    bool placed = place < w->place_capacity;
    if (placed) {
        w->statement_places[place] = {
            (int)(first.start - w->tokens->buf), -1, STATEMENT_RETURN, -1, -1, -1};
    }
    source_place first_place = emit(w, STEP_ENTER, first);
    w->depth++;
    if (fresh) emit(w, STEP_LOOK, first);
    if (take_if(w, TOKEN_IF)) {
        if (if_depth >= max_if_nesting) {
            w->read->related = w->read->first;
            return fail(w, READ_NESTING, context, TOKEN_IF, first);
        }
        w->open_ifs++;
        if (!take_record(w, sizeof(statement_if_else)) ||
            !take_token(w, TOKEN_LPAREN, CONTEXT_IF)) {
            return false;
        }
        w->open_paren = w->read->last;
        if (!walk_expression(w, CONTEXT_LPAREN)) return false;
        if (placed) keep_constant(w, &w->statement_places[place], STATEMENT_IF_ELSE);
        if (!take_token(w, TOKEN_RPAREN, CONTEXT_CONDITION)) {
            w->read->related = w->open_paren;
            return false;
        }
        if (!walk_statement(w, if_depth + 1, CONTEXT_THEN)) return false;
        w->open_ifs--;
        token next = *look(w);
        if (next.type != TOKEN_ELSE) {
            emit_else(w, STEP_NO_ELSE, next, first, first_place);
            w->ends_if_no_else = true;
            return leave(w, STATEMENT_IF_ELSE, first, first_place, place);
        }
        take(w);
        if (placed) w->statement_places[place].else_offset = (int)(next.start - w->tokens->buf);
        emit_else(w, STEP_ELSE, next, first, first_place);
        // The else-branch ends the statement: whether an else could follow
        // is its own (`... else if (2) return 3` leaves one open).
        return walk_statement(w, if_depth + 1, CONTEXT_ELSE) &&
               leave(w, STATEMENT_IF_ELSE, first, first_place, place);
    }
    if (take_if(w, TOKEN_RETURN)) {
        if (!walk_expression(w, CONTEXT_RETURN) || !take_record(w, sizeof(statement_return))) {
            return false;
        }
        if (placed) keep_constant(w, &w->statement_places[place], STATEMENT_RETURN);
        w->ends_if_no_else = false;
        return leave(w, STATEMENT_RETURN, first, first_place, place);
    }
    return fail(w, READ_EXPECTED_STATEMENT, context, TOKEN_INVALID, first);
}

// The quick walk goes no deeper than this, far from the nesting limit, and
// keeps the ifs open on the way down as the bits of one word.
constexpr uint32_t quick_depth = 64;
static_assert(quick_depth < max_if_nesting, "the full walk meets the nesting limit");

// A good statement's read as walk_statement leaves it, but for its last
// token and its statement count; at is the library's token reader at the
// first token.
static void read_begin(statement_read* read, token first, token_reader at) {
    *read = {};
    read->result = READ_GOOD;
    read->context = CONTEXT_START;
    read->expected = TOKEN_INVALID;
    read->found = first;
    read->first = first;
    read->related.type = TOKEN_EOF;
    read->resume_offset = -1;
    read->resume = RESUME_END;
    read->at = at;
}

// The same reading as walk_statement for a statement that is good, at most
// quick_depth ifs deep and whose tree fits the store with room for one more
// if, taking the same tokens; without steps, and with no record taken but
// the places. False, with some of the statement's tokens taken and read as
// it was, at anything else: the full walk then reads the statement again.
static bool walk_quickly(token_buffer* tokens, statement_place* places, statement_read* read,
                         bool* ends_if_no_else) {
    const uint8_t* buf = tokens->buf;
    token first = *token_buffer_peek(tokens);
    token_reader at = token_buffer_reader(tokens);
    uint64_t in_then = 0;  // bit d: the if at depth d is in its then-branch
    uint32_t depth = 0;
    uint32_t if_places[quick_depth];
    uint32_t count = 0;
    uint32_t bytes = 0;
    for (;;) {
        // A statement starts.
        if (tree_bytes_if() > class_arena.size - bytes) return false;
        const token* next = token_buffer_consume(tokens);
        uint32_t place = count++;
        int start = (int)(next->start - buf);
        if (next->type == TOKEN_IF) {
            if (depth == quick_depth || token_buffer_consume(tokens)->type != TOKEN_LPAREN) {
                return false;
            }
            const token* constant = token_buffer_consume(tokens);
            if (constant->type != TOKEN_CONSTANT) return false;
            if (places) {
                places[place] = {start,
                                 -1,
                                 STATEMENT_IF_ELSE,
                                 (int)(constant->start - buf),
                                 (int)(constant->end - buf),
                                 -1};
            }
            if (token_buffer_consume(tokens)->type != TOKEN_RPAREN) return false;
            bytes += tree_bytes_if();
            if_places[depth] = place;
            in_then |= (uint64_t)1 << depth;
            depth++;
            continue;
        }
        if (next->type != TOKEN_RETURN) return false;
        const token* constant = token_buffer_consume(tokens);
        if (constant->type != TOKEN_CONSTANT) return false;
        int end = (int)(constant->end - buf);
        if (places) {
            places[place] = {start, -1, STATEMENT_RETURN, (int)(constant->start - buf), end, end};
        }
        bytes += tree_bytes_return();
        token last = *constant;
        *ends_if_no_else = false;
        // The ifs that end with it, innermost first, up to one that takes
        // an else.
        for (;;) {
            if (depth == 0) {
                read_begin(read, first, at);
                read->last = last;
                read->place_count = count;
                return true;
            }
            uint32_t top = depth - 1;
            if (in_then >> top & 1) {
                next = token_buffer_peek(tokens);
                if (next->type == TOKEN_ELSE) {
                    if (places) places[if_places[top]].else_offset = (int)(next->start - buf);
                    token_buffer_consume(tokens);
                    in_then &= ~((uint64_t)1 << top);
                    break;
                }
                *ends_if_no_else = true;
            }
            if (places) places[if_places[top]].end = end;
            depth = top;
        }
    }
}

static walk walk_start(token_buffer* tokens, bool store_first, statement_read* read,
                       step_sink* steps, place_cursor* places, statement_place* statement_places) {
    token first = *token_buffer_peek(tokens);
    read_begin(read, first, token_buffer_reader(tokens));
    uint32_t place_capacity = statement_places ? statement_places_capacity() : 0;
    return {tokens, 0,      store_first,      false,         read, 0, false, {}, 0,
            steps,  places, statement_places, place_capacity};
}

statement_reader statement_reader_start(const uint8_t* buf, int size) {
    return statement_reader_traced(buf, size, nullptr);
}

statement_reader statement_reader_traced(const uint8_t* buf, int size, step_sink* steps) {
    statement_reader reader;
    reader.buf = buf;
    reader.size = size;
    token_buffer_set(&reader.tokens, buf, size, 0);
    reader.open_ifs = 0;
    reader.else_may_follow = false;
    reader.after_statement = false;
    reader.library_order = false;
    reader.steps = steps;
    reader.step_places = place_cursor_start(buf);
    reader.places = nullptr;
    reader.quick = true;
    return reader;
}

token_reader statement_reader_tokens(const statement_reader* reader) {
    return token_buffer_reader(&reader->tokens);
}

static void emit_reader_step(statement_reader* reader, step_kind kind, ::token token,
                             resume_rule rule, const statement_read* read) {
    if (!reader->steps) return;
    parse_step step = {};
    step.kind = kind;
    step.token = token;
    step.place = place_cursor_at(&reader->step_places, (int)(token.start - reader->buf));
    step.other = -1;
    step.rule = rule;
    step.read = read;
    step_sink_write(reader->steps, &step);
}

// The offset just after the comment that starts at `at`, a `/*`, `//` or
// `#`; -1 if no comment starts there. A line comment ends before its line
// feed, a block comment after its `*/` (or at the end of the input).
static int comment_end(const uint8_t* buf, int size, int at) {
    uint8_t c = buf[at];
    uint8_t next = at + 1 < size ? buf[at + 1] : 0;
    if (c == '#' || (c == '/' && next == '/')) {
        const void* lf = memchr(buf + at, '\n', (size_t)(size - at));
        return lf ? (int)((const uint8_t*)lf - buf) : size;
    }
    if (c != '/' || next != '*') return -1;
    for (int i = at + 2; i + 1 < size; i++) {
        if (buf[i] == '*' && buf[i + 1] == '/') return i + 2;
    }
    return size;
}

static bool may_be_in_statement(token_type type) {
    return type == TOKEN_LPAREN || type == TOKEN_RPAREN || type == TOKEN_CONSTANT;
}

// After a syntax error at found: passes over the tokens by the rules at the
// top of the header and leaves the reader at the token where the reading
// goes on.
static void resume_after(statement_reader* reader, statement_read* read) {
    const uint8_t* buf = reader->buf;
    int size = reader->size;
    int found = (int)(read->found.start - buf);
    token_buffer_set(&reader->tokens, buf, size, found);
    int previous_end = found;
    bool after_comment = false;  // just past the comment the error was at
    for (bool at_error = true;; at_error = false) {
        token next = *token_buffer_peek(&reader->tokens);
        int start = (int)(next.start - buf);
        resume_rule rule = RESUME_END;
        // A line feed between the token before and this one: the token
        // begins a line, which is a later one than the error's, since the
        // first gap looked at starts at the error.
        bool begins_line =
            after_comment || memchr(buf + previous_end, '\n', (size_t)(start - previous_end));
        if (next.type == TOKEN_EOF) {
            rule = RESUME_END;
        } else if (next.type == TOKEN_IF || next.type == TOKEN_RETURN) {
            rule = RESUME_STATEMENT;
        } else if (begins_line && !may_be_in_statement(next.type)) {
            rule = after_comment ? RESUME_COMMENT : RESUME_LINE;
        } else {
            int end = next.type == TOKEN_INVALID ? comment_end(buf, size, start) : -1;
            if (end >= 0) {
                // A comment is passed over whole, as blanks are.
                emit_reader_step(reader, STEP_SKIP, next, RESUME_END, nullptr);
                token_buffer_set(&reader->tokens, buf, size, end);
                previous_end = end;
                after_comment = at_error && buf[start] == '/' && buf[start + 1] == '*';
                continue;
            }
            emit_reader_step(reader, STEP_SKIP, next, RESUME_END, nullptr);
            token_buffer_consume(&reader->tokens);
            previous_end = (int)(next.end - buf);
            after_comment = false;
            continue;
        }
        read->resume_offset = start;
        read->resume = rule;
        emit_reader_step(reader, STEP_RESUME, next, rule, nullptr);
        return;
    }
}

bool read_statement(statement_reader* reader, statement_read* read) {
    // An else where a statement must start closes an if that a syntax error
    // left open.
    for (;;) {
        bool fresh = !reader->tokens.have_token;
        token next = *token_buffer_peek(&reader->tokens);
        if (fresh) emit_reader_step(reader, STEP_LOOK, next, RESUME_END, nullptr);
        if (next.type == TOKEN_EOF) return false;
        if (next.type != TOKEN_ELSE || reader->open_ifs == 0) break;
        token_buffer_consume(&reader->tokens);
        emit_reader_step(reader, STEP_CLOSE_IF, next, RESUME_END, nullptr);
        reader->open_ifs--;
    }
    bool else_may_follow = reader->else_may_follow || reader->open_ifs > 0;
    if (reader->quick && !reader->steps) {
        int start = (int)(token_buffer_peek(&reader->tokens)->start - reader->buf);
        bool ends_if_no_else;
        if (walk_quickly(&reader->tokens, reader->places, read, &ends_if_no_else)) {
            read->else_may_follow = else_may_follow;
            read->after_statement = reader->after_statement;
            reader->else_may_follow = ends_if_no_else;
            reader->after_statement = true;
            return true;
        }
        // From the statement's first token again.
        token_buffer_set(&reader->tokens, reader->buf, reader->size, start);
    }
    walk w = walk_start(&reader->tokens, reader->library_order, read, reader->steps,
                        &reader->step_places, reader->places);
    read->else_may_follow = else_may_follow;
    read->after_statement = reader->after_statement;
    bool good = walk_statement(&w, 0, CONTEXT_START);
    if (good && !w.too_large) {
        reader->else_may_follow = w.ends_if_no_else;
        reader->after_statement = true;
        return true;
    }
    reader->else_may_follow = false;
    reader->after_statement = false;
    reader->open_ifs = 0;
    if (good) {
        // Too large a tree, but whole: the reading goes on after it.
        read->result = READ_TREE_STORE;
        read->found = read->first;
    }
    bool limit = read->result == READ_TREE_STORE || read->result == READ_NESTING;
    emit_reader_step(reader, limit ? STEP_LIMIT : STEP_ERROR, read->found, RESUME_END, read);
    // The library stops at its first error: there is no reading on.
    if (reader->library_order) {
        read->resume_offset = (int)(read->found.start - reader->buf);
        read->resume = RESUME_END;
        return true;
    }
    if (read->result == READ_TREE_STORE) {
        token next = *token_buffer_peek(&reader->tokens);
        read->resume_offset = (int)(next.start - reader->buf);
        read->resume = next.type == TOKEN_EOF ? RESUME_END : RESUME_AFTER;
        emit_reader_step(reader, STEP_RESUME, next, read->resume, nullptr);
        return true;
    }
    if (read->result == READ_NESTING) {
        token_buffer_set(&reader->tokens, reader->buf, reader->size,
                         (int)(read->found.start - reader->buf));
        read->resume_offset = (int)(read->found.start - reader->buf);
        read->resume = RESUME_NESTING;
        emit_reader_step(reader, STEP_RESUME, read->found, RESUME_NESTING, nullptr);
        return true;
    }
    reader->open_ifs = w.open_ifs;
    resume_after(reader, read);
    return true;
}

statement_read library_first_error(const uint8_t* buf, int size, int offset, token_reader* at) {
    statement_read read;
    // Off the stack, which is small in the browser.
    static token_buffer tokens;
    token_buffer_set(&tokens, buf, size, offset);
    walk w = walk_start(&tokens, true, &read, nullptr, nullptr, nullptr);
    if (walk_statement(&w, 0, CONTEXT_START) && !w.too_large) read.result = READ_GOOD;
    *at = read.result == READ_GOOD ? token_buffer_reader(&tokens) : read.at;
    return read;
}

uint32_t statement_places_capacity() {
    uint32_t smallest =
        tree_bytes_return() < tree_bytes_if() ? tree_bytes_return() : tree_bytes_if();
    return class_arena.size / smallest + 1;
}

uint32_t tree_bytes_return() {
    return class_arena_rounded(sizeof(statement)) + class_arena_rounded(sizeof(expression)) +
           class_arena_rounded(sizeof(statement_return));
}

uint32_t tree_bytes_if() {
    return class_arena_rounded(sizeof(statement)) + class_arena_rounded(sizeof(expression)) +
           class_arena_rounded(sizeof(statement_if_else));
}
