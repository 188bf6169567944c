// The reading over arbitrary bytes: its steps, its fixes and `--fix`.
//   - The steps of each good statement rebuild the library's tree of it,
//     and the library's token reader after the statement stands where the
//     reading's does (offset, cached token or none).
//   - Each error's fix, applied alone, removes the error: no error of that
//     kind stays at its token (shifted by the edit), and no error comes
//     before the edit that the source did not have there.
//   - fix_source ends, and a text it calls fixed reads with no error.
//   - The quick walk of good statements reads as the walk token by token:
//     the same reads, places and reader after each.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "capture.h"
#include "error_message.h"
#include "malloc.h"
#include "parse_steps.h"
#include "parser.h"
#include "source_fix.h"
#include "statement_reader.h"

// The library never fails a check here: only good statements reach it.
void assert_fail(const char* condition, const char* file, unsigned int line, const char*) {
    // The abort below keeps this function from returning to the failed check if fuzz_check itself
    // comes back.
    fuzz_check(false, "check '%s' at %s:%u", condition, file, line);
    abort();
}

// An error is identified by the byte offset of its found token and its kind, so it can be compared
// between the source and an edited copy.
struct found_error {
    int offset;
    read_result kind;
};

// Every error of text, in order.
static std::vector<found_error> errors_of(const std::string& text) {
    std::vector<found_error> errors;
    const uint8_t* buf = (const uint8_t*)text.data();
    statement_reader reader = statement_reader_start(buf, (int)text.size());
    statement_read read;
    while (read_statement(&reader, &read)) {
        if (read.result != READ_GOOD) {
            errors.push_back({(int)(read.found.start - buf), read.result});
        }
    }
    // The result holds plain offsets and kinds, with no pointers, so it outlives both this reset
    // and the text it was read from.
    malloc_class_arena_reset();
    return errors;
}

// The tree the steps [*at, ...) of one statement describe, checked against
// the library's as they are walked: each enter is a statement, whose first
// step taken says its kind; each constant taken is its expression; an else
// taken opens its else-branch.
static void check_steps(const parse_step* steps, size_t count, size_t* at, const statement* tree,
                        const uint8_t* buf) {
    // On entry *at stands on the statement's own enter step; on return it stands on the matching
    // leave step, not past it.
    fuzz_check(*at < count && steps[*at].kind == STEP_ENTER, "no enter at step %zu", *at);
    uint32_t depth = steps[*at].depth;
    ++*at;
    // For a return both entries stay null, so a nested enter fails the check below.
    const statement* branches[2] = {nullptr, nullptr};
    const expression* constant = tree->type == STATEMENT_RETURN
                                     ? tree->statement_return->expression
                                     : tree->statement_if_else->expression;
    if (tree->type == STATEMENT_IF_ELSE) {
        branches[0] = tree->statement_if_else->statement_if;
        branches[1] = tree->statement_if_else->statement_else;
    }
    bool first_taken = false;
    // Index into branches: 0 until an else step is met, then 1.
    int branch = 0;
    for (; *at < count; ++*at) {
        const parse_step* step = &steps[*at];
        if (step->kind == STEP_ENTER) {
            fuzz_check(branch < 2 && branches[branch], "a statement the tree does not have");
            // The recursion stops on the nested statement's leave, and the continue runs the
            // loop's increment, which steps past it.
            check_steps(steps, count, at, branches[branch], buf);
            continue;
        }
        if (step->kind == STEP_TAKE && !first_taken) {
            first_taken = true;
            fuzz_check(
                step->token.type == (tree->type == STATEMENT_RETURN ? TOKEN_RETURN : TOKEN_IF),
                "the statement starts with another keyword");
        } else if (step->kind == STEP_TAKE && step->token.type == TOKEN_CONSTANT) {
            // Both tokens point into the same buffer, so equal start pointers mean the same
            // constant in the source and not just an equal value.
            fuzz_check(step->token.start == constant->constant.start, "another constant");
        } else if (step->kind == STEP_ELSE) {
            // The else step has to come before the enter of its branch; without the switch to 1,
            // that enter would be checked against the if-branch a second time.
            fuzz_check(branches[1] != nullptr, "an else the tree does not have");
            branch = 1;
        } else if (step->kind == STEP_NO_ELSE) {
            fuzz_check(branches[1] == nullptr, "no else where the tree has one");
        } else if (step->kind == STEP_LEAVE && step->depth == depth) {
            // Nested statements are consumed by the recursion, so a leave at the depth saved on
            // entry closes this one.
            fuzz_check(step->type == tree->type, "left as another type");
            return;
        }
    }
    fuzz_check(false, "the statement is never left");
}

// Walks the buffer with a traced reader, parses each good statement a second time with the library
// from its first token, and compares the steps and the end positions. The sink gathers the steps
// of the whole walk, and at marks how far they have been checked.
static void check_reading_steps(const uint8_t* buf, int size) {
    step_sink sink = step_sink_start(STEP_SINK_ARRAY, nullptr, buf, size);
    statement_reader reader = statement_reader_traced(buf, size, &sink);
    statement_read read;
    size_t at = 0;
    while (read_statement(&reader, &read)) {
        fuzz_check(!sink.failed, "out of memory for the steps");
        // The steps up to this statement's enter, at the top.
        size_t enter = at;
        while (enter < sink.count &&
               !(sink.steps[enter].kind == STEP_ENTER && sink.steps[enter].depth == 0)) {
            enter++;
        }
        if (read.result != READ_GOOD) {
            // The steps recorded for a bad read have no tree to match, so they are skipped as a
            // whole.
            at = sink.count;
            continue;
        }
        fuzz_check(enter < sink.count, "a good statement without steps");
        int start = (int)(read.first.start - buf);
        fuzz_check(sink.steps[enter].token.start == read.first.start, "entered elsewhere");
        // The library starts with no cached token at the statement's first byte, so its end state
        // depends on this statement alone.
        token_reader tokens = {false, {}, {buf, start, size}};
        // The previous statement's tree is no longer used here; the new one is walked before the
        // next reset.
        malloc_class_arena_reset();
        statement* tree = parse_statement(&tokens);
        at = enter;
        check_steps(sink.steps, sink.count, &at, tree, buf);
        // check_steps leaves at on the leave step, so this moves it to the first step after the
        // statement.
        at++;
        token_reader walked = statement_reader_tokens(&reader);
        // The cached token is compared only when there is one; without it the lexer offset alone
        // says where the reader stands.
        fuzz_check(tokens.have_token == walked.have_token &&
                       tokens.lexer_state.offset == walked.lexer_state.offset &&
                       (!tokens.have_token || tokens.token.start == walked.token.start),
                   "the library's reader stands elsewhere after the statement at %d", start);
    }
    malloc_class_arena_reset();
    step_sink_free(&sink);
}

// Collects the fixes in one walk of the source, then tries each on a fresh copy of the unedited
// text, so that one fix can neither hide nor cause what another is blamed for.
static void check_each_fix(const std::string& text) {
    const uint8_t* buf = (const uint8_t*)text.data();
    int size = (int)text.size();
    std::vector<found_error> before = errors_of(text);
    statement_reader reader = statement_reader_start(buf, size);
    place_cursor places = place_cursor_start(buf);
    statement_read read;
    std::vector<reported_error> fixed;
    while (read_statement(&reader, &read)) {
        if (read.result == READ_GOOD) continue;
        reported_error error;
        report_of_read(&read, buf, size, &places, &error);
        if (error.fix_count) fixed.push_back(error);
    }
    malloc_class_arena_reset();
    for (const reported_error& error : fixed) {
        fuzz_check(error.fix_count == 1, "a fix of %d edits", error.fix_count);
        const fix_edit& edit = error.fix[0];
        // The edit replaces the bytes from start up to but not including end; equal start and end
        // make it an insertion.
        std::string mended =
            text.substr(0, (size_t)edit.start) + edit.text + text.substr((size_t)edit.end);
        // With an edit of [10, 14) to a six-byte text, shift is 6 - 4 = 2: an error at 20 is
        // looked for at 22, while one at 10 stays at 10. Inserting one byte at 10 moves an error
        // at 10 to 11.
        int shift = (int)strlen(edit.text) - (edit.end - edit.start);
        int token_at = error.offset >= edit.end ? error.offset + shift : error.offset;
        // After a pure deletion the text that followed moves up to the edit's start and may have
        // an error of the same kind at that very offset, so the check for a remaining error is not
        // applied.
        bool deleted = edit.end > edit.start && edit.text[0] == '\0';
        std::vector<found_error> after = errors_of(mended);
        size_t old_before = 0;
        while (old_before < before.size() && before[old_before].offset < edit.start) old_before++;
        // Errors before the edit must match the source's one by one from the first. Fewer of them
        // is accepted, as when the last one goes away; a new or changed one is not. Other errors
        // from the edit onward are allowed, since mending one place can expose the next.
        for (size_t i = 0; i < after.size(); i++) {
            if (after[i].offset >= edit.start) {
                fuzz_check(
                    deleted || !(after[i].offset == token_at && after[i].kind == error.result),
                    "the fix at %d leaves its error", edit.start);
                continue;
            }
            fuzz_check(i < old_before && after[i].offset == before[i].offset &&
                           after[i].kind == before[i].kind,
                       "the fix at %d brings an error at %d", edit.start, after[i].offset);
        }
    }
}

// Runs the repair over the whole text. Ending with errors left is accepted under any status but
// FIX_DONE, as long as memory and the round limit held; the result's text is released here with
// free.
static void check_fix_all(const std::string& text) {
    fixed_source result;
    fix_source((const uint8_t*)text.data(), text.size(), &result);
    fuzz_check(result.status != FIX_NO_MEMORY, "out of memory");
    fuzz_check(result.rounds <= max_fix_rounds, "too many rounds");
    // The explicit length keeps NUL bytes, which arbitrary input may contain.
    std::string fixed(result.text, result.length);
    if (result.status == FIX_DONE) {
        fuzz_check(errors_of(fixed).empty(), "a fixed text with errors");
    }
    free(result.text);
}

// Start and end are compared as pointers, which works because both readers run over one buffer.
static bool same_token(const token& a, const token& b) {
    return a.type == b.type && a.start == b.start && a.end == b.end;
}

// Moves two readers in step over the same bytes, one with quick switched off, and compares what
// they return and the state they are left in after each read, bad reads included.
static void check_quick_walk(const uint8_t* buf, int size) {
    statement_reader quick = statement_reader_start(buf, size);
    statement_reader full = statement_reader_start(buf, size);
    full.quick = false;
    // Each reader writes to its own buffer, sized once before the walk, so the pointers handed
    // over below stay valid and neither reader overwrites the other's places.
    std::vector<statement_place> quick_places(statement_places_capacity());
    std::vector<statement_place> full_places(statement_places_capacity());
    quick.places = quick_places.data();
    full.places = full_places.data();
    statement_read a, b;
    for (;;) {
        bool more = read_statement(&quick, &a);
        // The second reader advances inside this condition, so it must be evaluated exactly once
        // for the two to stay in step.
        fuzz_check(more == read_statement(&full, &b), "one reading ends before the other");
        if (!more) break;
        int at = (int)(b.first.start - buf);
        fuzz_check(a.result == b.result && a.context == b.context && a.expected == b.expected &&
                       same_token(a.found, b.found) && same_token(a.first, b.first) &&
                       same_token(a.last, b.last) && a.else_may_follow == b.else_may_follow &&
                       a.after_statement == b.after_statement && a.related.type == b.related.type &&
                       a.resume_offset == b.resume_offset && a.resume == b.resume &&
                       a.place_count == b.place_count,
                   "the quick walk reads the statement at %d otherwise", at);
        // Equal results are not enough: a difference in the cached token, the offset or the open
        // ifs might show only in a later statement.
        token_reader x = statement_reader_tokens(&quick), y = statement_reader_tokens(&full);
        fuzz_check(x.have_token == y.have_token && x.lexer_state.offset == y.lexer_state.offset &&
                       quick.open_ifs == full.open_ifs &&
                       quick.else_may_follow == full.else_may_follow,
                   "the readers stand apart after the statement at %d", at);
        if (a.result != READ_GOOD) continue;
        // The counts were found equal above, so a's count serves for both buffers.
        fuzz_check(memcmp(quick_places.data(), full_places.data(),
                          a.place_count * sizeof(statement_place)) == 0,
                   "the places of the statement at %d differ", at);
    }
    malloc_class_arena_reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The limit keeps runs short and the casts of the size to int exact.
    if (size > 4096) return 0;
    std::string text((const char*)data, size);
    check_reading_steps((const uint8_t*)text.data(), (int)text.size());
    check_quick_walk((const uint8_t*)text.data(), (int)text.size());
    check_each_fix(text);
    check_fix_all(text);
    return 0;
}
