/*
 * Turns each parse step into trace output or a stored copy, as the sink's kind decides. The text
 * and JSON branches append to the stream writer's block, flushing first where they write into it
 * directly, while the array branch grows a heap array that step_sink_free releases. The JSON
 * branch also remembers the last place and token it formatted, in the sink itself, so consecutive
 * steps at one token reuse those bytes. A sink therefore has to come from step_sink_start, which
 * sets these memories to empty.
 */
#include "parse_steps.h"

#include <stdlib.h>
#include <string.h>

#include "ast_print.h"
#include "error_message.h"
#include "json_writer.h"
#include "statement_reader.h"
#include "text_escape.h"

const char* step_kind_str(step_kind kind) {
    // Indexed by the enum's value, so the order here must follow step_kind; a value past the end
    // gives "?" instead of reading beyond the table.
    static const char* const map[] = {"enter", "look", "take",   "else",  "no-else", "leave",
                                      "error", "skip", "resume", "limit", "close-if"};
    return (uint32_t)kind < sizeof map / sizeof map[0] ? map[kind] : "?";
}

const char* resume_rule_str(resume_rule rule) {
    // Same order as resume_rule: RESUME_NESTING, 3, gives "nesting".
    static const char* const map[] = {"statement", "line", "comment", "nesting", "after", "end"};
    return (uint32_t)rule < sizeof map / sizeof map[0] ? map[rule] : "?";
}

// One is written for every step.
static void write_step_kind(stream_writer* out, step_kind kind) {
    // One slot per kind, kept across calls and shared by all sinks. The size hangs on
    // STEP_CLOSE_IF being the last kind, so a kind added after it must move this bound.
    static name_slot names[STEP_CLOSE_IF + 1];
    // A kind out of range has no slot, so its "?" is written directly.
    if (kind > STEP_CLOSE_IF) return write_text(out, step_kind_str(kind));
    write_name(out, &names[kind], step_kind_str(kind));
}

// How the text trace says where the reading goes on.
static const char* resume_rule_text(resume_rule rule) {
    switch (rule) {
    case RESUME_STATEMENT: return "the next 'if' or 'return'";
    case RESUME_LINE: return "the first token of a later line";
    case RESUME_COMMENT: return "the first token after the comment";
    case RESUME_NESTING: return "the 'if' one level too deep, read anew";
    case RESUME_AFTER: return "the token after the statement";
    // Takes RESUME_END and any value outside the enum.
    default: return "the end of the file";
    }
}

step_sink step_sink_start(step_sink_kind kind, stream_writer* out, const uint8_t* buf, int size) {
    // Positional, so the order must match the fields of step_sink. The zero place_length and
    // token_length mark both remembered texts as empty, and the null steps with capacity 0 make
    // the first kept step allocate.
    return {kind, out, buf, size, nullptr, 0, 0, false, 0, {0, 0}, 0, {}, {}, 0, {}};
}

// Put together in the block itself: one is written for every step.
static void write_place(stream_writer* out, source_place place) {
    // Two 32-bit numbers of up to 10 digits and a colon: 10 + 1 + 10.
    constexpr uint32_t most = 21;
    if (sizeof out->block - out->used < most) stream_flush(out);
    // Taken after the possible flush, which may change used.
    char* start = out->block + out->used;
    char* end = format_decimal(start, (uint32_t)place.line);
    *end = ':';
    end = format_decimal(end + 1, (uint32_t)place.column);
    out->used += (uint32_t)(end - start);
}

// A comment passed over shows as its first two bytes.
static bool is_comment_skip(const parse_step* step, const step_sink* sink) {
    if (step->kind != STEP_SKIP || step->token.type != TOKEN_INVALID) return false;
    uint8_t c = step->token.start[0];
    const uint8_t* next = step->token.start + 1;
    // A '/' that is the last byte of the source has no byte after it to read, and so counts as no
    // comment.
    bool more = next < sink->buf + sink->size;
    return c == '#' || (c == '/' && more && (*next == '/' || *next == '*'));
}

static void write_token_text(stream_writer* out, token token) {
    json_write_token_type(out, token.type);
    // The end of the file has no text to quote, so its type stands alone.
    if (token.type == TOKEN_EOF) return;
    write_text(out, " '");
    // Names, digits and punctuation need no escape; only an invalid
    // token's byte may.
    if (token.type == TOKEN_INVALID) {
        write_escaped(out, token.start, token.end);
    } else {
        write_bytes(out, (const char*)token.start, (size_t)(token.end - token.start));
    }
    write_char(out, '\'');
}

static void write_message(step_sink* sink, const parse_step* step, char* message) {
    // Needs step->read, which keep_step clears in its copies: an error step taken from the array
    // has no error left to format.
    error_message(step->read, sink->buf, sink->size, message);
}

static void write_text_step(step_sink* sink, const parse_step* step) {
    stream_writer* out = sink->out;
    static const char blanks[] = "                                ";
    // Two blanks a level, written in pieces no longer than the string without its NUL; depth 3
    // takes one piece of 6, depth 0 none.
    for (uint32_t left = step->depth * 2; left;) {
        uint32_t n = left < sizeof blanks - 1 ? left : (uint32_t)sizeof blanks - 1;
        write_bytes(out, blanks, n);
        left -= n;
    }
    write_step_kind(out, step->kind);
    write_char(out, ' ');
    write_place(out, step->place);
    char message[error_message_capacity];
    switch (step->kind) {
    case STEP_ENTER: write_text(out, " statement"); break;
    case STEP_LOOK:
    case STEP_TAKE:
        write_char(out, ' ');
        write_token_text(out, step->token);
        break;
    case STEP_SKIP:
        write_char(out, ' ');
        if (is_comment_skip(step, sink)) {
            write_text(out, "a comment");
        } else {
            write_token_text(out, step->token);
        }
        break;
    case STEP_ELSE:
        write_text(out, " 'else' for the 'if' at ");
        write_place(out, step->other_place);
        break;
    case STEP_NO_ELSE:
        write_text(out, " the 'if' at ");
        write_place(out, step->other_place);
        write_text(out, " ends");
        break;
    case STEP_LEAVE:
        write_char(out, ' ');
        json_write_statement_type(out, step->type);
        write_char(out, ' ');
        // Here other_place is where the statement starts and place is where it ends, so the line
        // reads as a range, such as 1:1-3:12.
        write_place(out, step->other_place);
        write_char(out, '-');
        write_place(out, step->place);
        break;
    case STEP_ERROR:
    case STEP_LIMIT:
        write_message(sink, step, message);
        write_text(out, ": ");
        write_text(out, message);
        break;
    case STEP_RESUME:
        write_text(out, " at ");
        write_text(out, resume_rule_text(step->rule));
        if (step->token.type != TOKEN_EOF) {
            write_text(out, ": ");
            write_token_text(out, step->token);
        }
        break;
    case STEP_CLOSE_IF: write_text(out, " 'else' closes an 'if' the error left open"); break;
    }
    write_char(out, '\n');
}

// json_format_place is passed no size, so the slot itself must be large enough.
static_assert(sizeof(step_sink::place_text) >= json_place_room, "room for any place");

// A token is looked at, taken and maybe entered at one place: that place is
// put together once and copied for the others.
static void write_json_place(step_sink* sink, int offset, source_place place) {
    // Length 0 means nothing is remembered yet, which keeps a first step at offset 0 from matching
    // the zeroed fields.
    if (sink->place_length == 0 || offset != sink->place_offset || place.line != sink->place.line ||
        place.column != sink->place.column) {
        sink->place_length = json_format_place(sink->place_text, offset, place);
        sink->place_offset = offset;
        sink->place = place;
    }
    stream_writer* out = sink->out;
    // Room for the whole slot, not just place_length: the copy below has a fixed size, and used
    // then advances only by the real length, so the next write covers the surplus bytes.
    if (sizeof out->block - out->used < sizeof sink->place_text) stream_flush(out);
    memcpy(out->block + out->used, sink->place_text, sizeof sink->place_text);
    out->used += sink->place_length;
}

// ", "token": TYPE, "text": TEXT", kept for the next step when it is of
// the same token. A text of up to 16 bytes (an invalid one is one byte,
// or digits) makes at most 65 bytes, which fit the slot and, with the room
// made first, the block: nothing goes out on the way.
static void write_json_token(step_sink* sink, token token) {
    stream_writer* out = sink->out;
    if (sizeof out->block - out->used < 2 * sizeof sink->token_text) stream_flush(out);
    // Compares positions in the source, not spelling: two `if` tokens at different places do not
    // match.
    bool same = sink->token_length && token.start == sink->token.start &&
                token.end == sink->token.end && token.type == sink->token.type;
    if (same) {
        memcpy(out->block + out->used, sink->token_text, sizeof sink->token_text);
        out->used += sink->token_length;
        return;
    }
    // Must follow the flush above, as the text is copied back out of the block from this position.
    uint32_t before = out->used;
    write_text(out, ", \"token\": \"");
    json_write_token_type(out, token.type);
    write_text(out, "\", \"text\": ");
    json_write_token_text(out, token);
    bool kept = token.end - token.start <= 16;
    sink->token = token;
    // A longer text may be flushed midway, leaving before out of step with the block; length 0
    // then makes the next call format anew.
    sink->token_length = kept ? out->used - before : 0;
    if (kept) memcpy(sink->token_text, out->block + before, sink->token_length);
}

static void write_json_step(step_sink* sink, const parse_step* step) {
    stream_writer* out = sink->out;
    write_text(out, "{\"step\": \"");
    write_step_kind(out, step->kind);
    write_text(out, "\", ");
    int offset = (int)(step->token.start - sink->buf);
    // A leave step's place is the statement's end, so the offset must be the end of its last token
    // to agree with it.
    if (step->kind == STEP_LEAVE) offset = (int)(step->token.end - sink->buf);
    write_json_place(sink, offset, step->place);
    write_text(out, ", \"depth\": ");
    write_decimal(out, step->depth);
    if (step->kind != STEP_LEAVE) write_json_token(sink, step->token);
    char message[error_message_capacity];
    switch (step->kind) {
    case STEP_ELSE:
    case STEP_NO_ELSE:
        write_text(out, ", \"if\": {");
        json_write_place(out, step->other, step->other_place);
        write_char(out, '}');
        break;
    case STEP_LEAVE:
        write_text(out, ", \"statement\": \"");
        json_write_statement_type(out, step->type);
        write_text(out, "\", \"start\": {");
        json_write_place(out, step->other, step->other_place);
        write_char(out, '}');
        break;
    case STEP_ERROR:
    case STEP_LIMIT:
        write_message(sink, step, message);
        write_text(out, ", \"message\": ");
        json_write_utf8(out, message);
        break;
    case STEP_RESUME:
        write_text(out, ", \"rule\": \"");
        write_text(out, resume_rule_str(step->rule));
        write_char(out, '"');
        break;
    case STEP_SKIP:
        write_text(out,
                   is_comment_skip(step, sink) ? ", \"comment\": true" : ", \"comment\": false");
        break;
    // Enter, look, take and close-if steps have no fields beyond the common ones.
    default: break;
    }
    write_text(out, "}\n");
}

static void keep_step(step_sink* sink, const parse_step* step) {
    // Once one step is lost the later ones are dropped too, so the array stays an unbroken
    // beginning of the reading.
    if (sink->failed) return;
    if (sink->count == sink->capacity) {
        // Grows 256, 512, 1024 and so on, so copying stays cheap per step.
        size_t wanted = sink->capacity ? sink->capacity * 2 : 256;
        // Held in a separate pointer because a failed realloc leaves the old block allocated: the
        // steps kept so far stay readable and step_sink_free can still release them.
        auto* grown = (parse_step*)realloc(sink->steps, wanted * sizeof(parse_step));
        if (!grown) {
            sink->failed = true;
            return;
        }
        sink->steps = grown;
        sink->capacity = wanted;
    }
    // The copied token still points into the source, so that buffer must outlive the kept steps.
    sink->steps[sink->count] = *step;
    // The error a step points to lives only while it is read.
    sink->steps[sink->count].read = nullptr;
    sink->count++;
}

void step_sink_write(step_sink* sink, const parse_step* step) {
    switch (sink->kind) {
    case STEP_SINK_TEXT: write_text_step(sink, step); break;
    case STEP_SINK_JSON: write_json_step(sink, step); break;
    case STEP_SINK_ARRAY: keep_step(sink, step); break;
    }
}

void step_sink_free(step_sink* sink) {
    free(sink->steps);
    // Cleared so that a second call frees null, which does nothing. The failed flag is left alone:
    // a sink that ran out of memory keeps nothing more even after this.
    sink->steps = nullptr;
    sink->count = sink->capacity = 0;
}
