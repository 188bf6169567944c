#include "document_edit.h"

#include <stdlib.h>
#include <string.h>

#include "ast_print.h"
#include "malloc.h"
#include "parser.h"
#include "source_place.h"
#include "statement_reader.h"

// The re-reading of a stretch of the source.
struct reading {
    document_store* store;
    place_cursor starts;  // statements' starts and entries' positions
    place_cursor ends;    // statements' ends, a little ahead
    place_cursor errors;  // the errors' places
};

static minicc_place place_at(place_cursor* cursor, int offset) {
    source_place place = place_cursor_advance(cursor, offset);
    return {offset, place.line, place.column};
}

static minicc_place place_of(int offset, source_place place) {
    return {offset, place.line, place.column};
}

// Adds the statement and those inside it before the gap, each parent before
// its children; returns its index, or -1 when memory ran out.
// places are the statements' places as the reading kept them, taken in order.
static int32_t add_statement(reading* r, const statement* statement, const statement_place** places,
                             int32_t parent) {
    document_store* store = r->store;
    statement_place place = *(*places)++;
    int start = place.start;
    const uint8_t* buf = store->source;
    if (!store_grow_gap((void**)&store->statements, &store->statement_capacity,
                        store->statement_front, store->statement_back, sizeof(minicc_statement),
                        store->trimmed)) {
        return -1;
    }
    int32_t index = (int32_t)store->statement_front++;
    int end = place.end;
    const expression* expression = statement->type == STATEMENT_RETURN
                                       ? statement->statement_return->expression
                                       : statement->statement_if_else->expression;
    minicc_statement record = {};
    record.type = statement->type;
    record.parent = parent;
    record.start = place_at(&r->starts, start);
    source_place end_place = place_cursor_ahead(&r->ends, &r->starts, end);
    record.end = {end, end_place.line, end_place.column};
    record.constant = place_at(&r->starts, (int)(expression->constant.start - buf));
    record.constant_end = (int32_t)(expression->constant.end - buf);
    record.statement_if = -1;
    record.statement_else = -1;
    record.else_offset = -1;
    store->statements[index] = record;
    if (statement->type == STATEMENT_IF_ELSE) {
        const statement_if_else* if_else = statement->statement_if_else;
        int32_t then_index = add_statement(r, if_else->statement_if, places, index);
        if (then_index < 0) return -1;
        store->statements[index].statement_if = then_index;
        if (if_else->statement_else) {
            int32_t else_index = add_statement(r, if_else->statement_else, places, index);
            if (else_index < 0) return -1;
            store->statements[index].statement_else = else_index;
            store->statements[index].else_offset = place.else_offset;
        }
    }
    return index;
}

// Adds the error before the gap.
static bool add_error(reading* r, const reported_error* error) {
    document_store* store = r->store;
    if (!store_grow_gap((void**)&store->errors, &store->error_capacity, store->error_front,
                        store->error_back, sizeof(minicc_error), store->trimmed) ||
        !store_grow_gap((void**)&store->extras, &store->extras_capacity, store->error_front,
                        store->error_back, sizeof(error_extras), store->trimmed)) {
        return false;
    }
    char* message = strdup(error->message);
    if (!message) return false;
    minicc_error record = {};
    record.kind = error->result;
    record.place = place_of(error->offset, error->place);
    record.found_end = error->found_end;
    record.expected = error->expected;
    record.found = token_type_str(error->found);
    record.message = message;
    record.note = error->note;
    error_extras extras = {};
    extras.edit_count = (uint32_t)error->fix_count;
    for (int i = 0; i < error->fix_count; i++) {
        const fix_edit* edit = &error->fix[i];
        extras.edits[i] = {place_of(edit->start, edit->start_place),
                           place_of(edit->end, edit->end_place), edit->text};
    }
    extras.related_count = (uint32_t)error->related_count;
    for (int i = 0; i < error->related_count; i++) {
        const related_place* related = &error->related[i];
        extras.related[i] = {place_of(related->offset, related->place), related->message};
    }
    store->errors[store->error_front] = record;
    store->extras[store->error_front++] = extras;
    return true;
}

// One past the last byte an error's message, note and fix look at: a few
// tokens past the one found (`int main (`), and the bytes of a character.
static int error_reach(const uint8_t* buf, int size, token found) {
    if (found.type == TOKEN_EOF) return size + 1;
    lexer_state lexer = {buf, (int)(found.end - buf), size};
    for (int i = 0; i < 3; i++) {
        if (lexer_next_token(&lexer).type == TOKEN_EOF) return size + 1;
    }
    // Three tokens of a byte or more after the found one: past the four
    // bytes of its character too.
    return lexer.offset + 1;
}

// The offset of the first byte of offset's line.
static int line_start_of(const uint8_t* buf, int offset) {
    while (offset > 0 && buf[offset - 1] != '\n') offset--;
    return offset;
}

static bool same_state(const read_entry* entry, const statement_reader* reader) {
    return entry->open_ifs == reader->open_ifs &&
           (bool)entry->else_may_follow == reader->else_may_follow &&
           (bool)entry->after_statement == reader->after_statement;
}

static bool push_entry(document_store* store, read_entry entry) {
    if (!store_grow_gap((void**)&store->entries, &store->entry_capacity, store->entry_front,
                        store->entry_back, sizeof(read_entry), store->trimmed)) {
        return false;
    }
    store->entries[store->entry_front++] = entry;
    return true;
}

// Forgets the first entry after the gap with its statements or its error.
static void drop_back_entry(document_store* store) {
    read_entry entry = store->entries[store->entry_capacity - store->entry_back--];
    if (entry.kind == ENTRY_ERROR) {
        free((void*)store->errors[store->error_capacity - store->error_back--].message);
    }
    if (entry.kind != ENTRY_GOOD) return;
    minicc_statement* back_end = store->statements + store->statement_capacity;
    do {
        store->statement_back--;
    } while (store->statement_back > 0 && back_end[-(ptrdiff_t)store->statement_back].parent != 0);
}

// A place on line line, which starts at line_start, has its column counted
// again.
static void fix_column(minicc_place* place, int32_t line, int line_start) {
    if (place->line == line) place->column = place->offset - line_start + 1;
}

// The statements and errors after the gap whose lines begin before it: their
// columns, counted from a line start the change may have moved, are counted
// again.
static void fix_back_columns(document_store* store, int32_t line_now, int line_start) {
    minicc_statement* s = store->statements + store->statement_capacity - store->statement_back;
    minicc_statement* end = store->statements + store->statement_capacity;
    int32_t line = line_now - store->back_line;
    int first_byte = line_start - store->back_offset;
    for (; s < end && s->start.line == line; s++) {
        fix_column(&s->start, line, first_byte);
        fix_column(&s->end, line, first_byte);
        fix_column(&s->constant, line, first_byte);
    }
    // An error's fix may reach back before it, to the token after which
    // something is missing, but not before the error ahead of it, where the
    // reading resumed: the errors of that line end with the first one
    // reported on a later line.
    for (size_t i = 0; i < store->error_back; i++) {
        minicc_error* e = &store->errors[store->error_capacity - store->error_back + i];
        error_extras* x = &store->extras[store->extras_capacity - store->error_back + i];
        fix_column(&e->place, line, first_byte);
        for (uint32_t k = 0; k < x->edit_count; k++) {
            fix_column(&x->edits[k].start, line, first_byte);
            fix_column(&x->edits[k].end, line, first_byte);
        }
        for (uint32_t k = 0; k < x->related_count; k++) {
            fix_column(&x->related[k].place, line, first_byte);
        }
        if (e->place.line > line) break;
    }
}

// The reader's state at the start of entry i, the column left uncounted;
// the records up to known_end hold for the source (see store_line_at).
static reading_resume resume_at(const document_store* store, size_t i, int32_t known_end) {
    read_entry entry = store_entry(store, i);
    return {{entry.position, store_line_at(store, entry.position, known_end), 0},
            entry.open_ifs,
            (bool)entry.else_may_follow,
            (bool)entry.after_statement};
}

statement_reader statement_reader_resumed(const uint8_t* buf, int size,
                                          const reading_resume* resume) {
    statement_reader reader = statement_reader_start(buf, size);
    reader.open_ifs = resume->open_ifs;
    reader.else_may_follow = resume->else_may_follow;
    reader.after_statement = resume->after_statement;
    token_buffer_set(&reader.tokens, buf, size, resume->place.offset);
    return reader;
}

reading_resume document_resume_before(const minicc_document* document, size_t end) {
    const auto* store = (const document_store*)document;
    size_t reaching = store_first_entry_reaching(store, (int32_t)end);
    reading_resume resume = {{0, 1, 1}, 0, false, false};
    if (reaching == 0) return resume;
    resume = resume_at(store, reaching - 1, INT32_MAX);
    resume.place.column =
        resume.place.offset - line_start_of(store->source, resume.place.offset) + 1;
    return resume;
}

// Reads from resume's place in its state into the gap, dropping the old
// readings after it as it passes them and joining the first that starts after
// new_end in its state (see the header). A reading that would start at or
// after stop is not read: an ENTRY_END entry holds the state there.
static bool read_on(document_store* store, reading_resume resume, int old_end, int new_end,
                    int stop);

// Reads again after the source's bytes [start, old_end) became [start,
// new_end): see the header. The entries' reaches still count in the old
// text's offsets, as do the places after the gap.
static bool reread(document_store* store, int start, int old_end, int new_end) {
    store_drop_requested(store);
    // The first entry that looked at a byte the change moved.
    size_t low = store_first_entry_reaching(store, start);
    store_move_gap(store, low);
    reading_resume resume = {{0, 1, 1}, 0, false, false};
    // The change is past the entry's start (the reading before it looked at
    // its first token): the records up to the change hold.
    if (low > 0) resume = resume_at(store, low, start);
    return read_on(store, resume, old_end, new_end, INT32_MAX);
}

// How far the lines after the gap moved, after a reading joined the first
// entry there at the cursor's place: the first of the records after the gap
// (its entry's own, at or after its start), its old line beside the one its
// bytes, moved by delta, are on now. 0 with none, when no line after the gap
// is ever looked at.
static int32_t back_line_delta(const document_store* store, const place_cursor* at, int32_t delta) {
    minicc_place old = {INT32_MAX, 0, 0};
    if (store->statement_back > 0) old = store_statement(store, store->statement_front).start;
    if (store->error_back > 0) {
        minicc_place error = store_error(store, store->error_front, nullptr).place;
        if (error.offset < old.offset) old = error;
    }
    if (old.offset == INT32_MAX) return 0;
    place_cursor cursor = *at;
    return place_cursor_advance(&cursor, old.offset + delta).line - old.line;
}

static bool read_on(document_store* store, reading_resume resume, int old_end, int new_end,
                    int stop) {
    const uint8_t* buf = store->source;
    int size = store->size;
    int32_t delta = new_end - old_end;
    statement_reader reader = statement_reader_resumed(buf, size, &resume);
    int from = resume.place.offset;
    int32_t line = resume.place.line;
    reader.places = (statement_place*)malloc(statement_places_capacity() * sizeof(statement_place));
    place_cursor places = {buf, from, line, line_start_of(buf, from)};
    reading r = {store, places, places, places};
    bool joined = false;
    bool ok = reader.places != nullptr;
    read_entry entry = {};
    while (ok) {
        token next = *token_buffer_peek(&reader.tokens);
        int position = (int)(next.start - buf);
        // The old readings this one has passed are dropped; one that starts
        // here in the same state, after the change, reads on as before.
        while (store->entry_back > 0) {
            read_entry old = store_entry(store, store->entry_front);
            if (old.position >= old_end) {
                int moved = old.position + delta;
                if (moved > position) break;
                if (moved == position && position > new_end && same_state(&old, &reader)) {
                    joined = true;
                    break;
                }
            }
            drop_back_entry(store);
        }
        entry.position = position;
        entry.kind = ENTRY_GOOD;
        entry.else_may_follow = reader.else_may_follow;
        entry.after_statement = reader.after_statement;
        entry.open_ifs = reader.open_ifs;
        if (joined) {
            line = place_cursor_advance(&r.starts, position).line;
            break;
        }
        if (position >= stop) {
            entry.kind = ENTRY_END;
            entry.reach = position + 1;
            ok = push_entry(store, entry);
            break;
        }
        statement_read read;
        if (!read_statement(&reader, &read)) {
            entry.kind = ENTRY_END;
            entry.reach = size + 1;
            ok = push_entry(store, entry);
            break;
        }
        if (read.result == READ_GOOD) {
            int first = (int)(read.first.start - buf);
            token_reader tokens = {false, {}, {buf, first, size}};
            malloc_class_arena_reset();
            statement* tree = parse_statement(&tokens);
            const statement_place* places = reader.places;
            ok = add_statement(&r, tree, &places, -1) >= 0;
        } else {
            entry.kind = ENTRY_ERROR;
            reported_error error;
            report_of_read(&read, buf, size, &r.errors, &error);
            ok = add_error(&r, &error);
        }
        // The token after the reading is lexed, and so is the byte after it.
        token_buffer_peek(&reader.tokens);
        int reach = reader.tokens.offset + 1;
        if (entry.kind == ENTRY_ERROR) {
            int error_end = error_reach(buf, size, read.found);
            if (error_end > reach) reach = error_end;
        }
        if (store->entry_front > 0 && store->entries[store->entry_front - 1].reach > reach) {
            reach = store->entries[store->entry_front - 1].reach;
        }
        entry.reach = reach;
        ok = ok && push_entry(store, entry);
    }
    malloc_class_arena_reset();
    free(reader.places);
    store_publish(store);
    if (!ok) return false;
    if (joined) {
        store->back_line += back_line_delta(store, &r.starts, delta);
        store->back_offset += delta;
        fix_back_columns(store, line, line_start_of(buf, entry.position));
        // The reaches ascend again from the gap (a change in the blanks
        // before the first statement may have read none).
        int32_t before = store->entry_front ? store->entries[store->entry_front - 1].reach : 0;
        read_entry* back = store->entries + store->entry_capacity - store->entry_back;
        read_entry* end = store->entries + store->entry_capacity;
        for (; back < end && back->reach + store->back_offset < before; back++) {
            back->reach = before - store->back_offset;
        }
    } else {
        store->back_offset = 0;
        store->back_line = 0;
    }
    return true;
}

bool store_read_all(document_store* store) {
    if (!reread(store, 0, 0, store->size)) return false;
    store_trim(store);
    return true;
}

minicc_document* document_read_span(const uint8_t* buf, size_t size, const reading_resume* resume,
                                    int32_t stop) {
    document_store* store = store_with_copy(buf, size);
    if (!store) return nullptr;
    if (!read_on(store, *resume, 0, 0, stop)) {
        minicc_document_free(&store->document);
        return nullptr;
    }
    store_trim(store);
    return &store->document;
}

minicc_document* document_open(const uint8_t* buf, size_t size) {
    if (size > (size_t)INT32_MAX) return nullptr;
    auto* store = (document_store*)calloc(1, sizeof(document_store));
    if (!store) return nullptr;
    store->source = buf;
    store->size = (int)size;
    store->borrowed = true;
    if (!store_read_all(store)) {
        minicc_document_free(&store->document);
        return nullptr;
    }
    return &store->document;
}

bool document_change(minicc_document* document, const uint8_t* buf, size_t size, size_t start,
                     size_t old_end, size_t new_end) {
    auto* store = (document_store*)document;
    if (size > (size_t)INT32_MAX) return false;
    store->source = buf;
    store->size = (int)size;
    return reread(store, (int)start, (int)old_end, (int)new_end);
}

void document_settle(minicc_document* document) { store_settle((document_store*)document); }

minicc_statement document_statement(const minicc_document* document, size_t i) {
    return store_statement((const document_store*)document, i);
}

minicc_error document_error(const minicc_document* document, size_t i, error_extras* extras) {
    return store_error((const document_store*)document, i, extras);
}

size_t document_statement_after(const minicc_document* document, int32_t offset) {
    return store_statement_after((const document_store*)document, offset);
}
