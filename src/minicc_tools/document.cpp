#include "document.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ast_print.h"
#include "error_message.h"
#include "malloc.h"
#include "memory_stream.h"
#include "parse_run.h"
#include "source_fix.h"
#include "source_format.h"
#include "source_place.h"
#include "statement_reader.h"
#include "tree_places.h"

// Where one error's edits and related places stand in the document's arrays.
struct error_extras {
    uint32_t edit_first;
    uint32_t edit_count;
    uint32_t related_first;
    uint32_t related_count;
};

// The document a caller holds, with what it owns behind it.
struct document_store {
    minicc_document document;  // first, so that a document's address is the store's
    uint8_t* source;
    int size;
    minicc_statement* statements;
    size_t statement_capacity;
    minicc_error* errors;
    size_t error_capacity;
    // Every message, one after another with their NULs; the errors point
    // into it once it has stopped growing.
    char* messages;
    size_t messages_used;
    size_t messages_capacity;
    char* json;
    // Each error's fix and related places, where error i's start in the
    // arrays of all of them.
    minicc_edit* edits;
    size_t edit_count;
    size_t edit_capacity;
    minicc_related* related;
    size_t related_count;
    size_t related_capacity;
    error_extras* extras;
    size_t extras_capacity;
    // Made on request.
    minicc_token* tokens;
    size_t token_count;
    minicc_step* steps;
    size_t step_count;
};

// Doubles *capacity until count + 1 items fit.
static bool grow(void** items, size_t* capacity, size_t count, size_t item_size) {
    if (count < *capacity) return true;
    size_t wanted = *capacity ? *capacity * 2 : 64;
    void* grown = realloc(*items, wanted * item_size);
    if (!grown) return false;
    *items = grown;
    *capacity = wanted;
    return true;
}

// The places of one tree's statements as the document numbers them.
struct tree_walk {
    document_store* store;
    place_cursor starts;
    place_cursor ends;
};

static minicc_place place_at(place_cursor* cursor, int offset) {
    source_place place = place_cursor_advance(cursor, offset);
    return {offset, place.line, place.column};
}

// Adds the statement and those inside it, each parent before its children;
// returns its index, or -1 when memory ran out.
static int32_t add_statement(tree_walk* walk, const statement* statement, int start,
                             int32_t parent) {
    document_store* store = walk->store;
    const uint8_t* buf = store->source;
    if (!grow((void**)&store->statements, &store->statement_capacity,
              store->document.statement_count, sizeof(minicc_statement))) {
        return -1;
    }
    int32_t index = (int32_t)store->document.statement_count++;
    int end = statement_end(buf, statement);
    const expression* expression = statement->type == STATEMENT_RETURN
                                       ? statement->statement_return->expression
                                       : statement->statement_if_else->expression;
    minicc_statement record = {};
    record.type = statement->type;
    record.parent = parent;
    record.start = place_at(&walk->starts, start);
    source_place end_place = place_cursor_ahead(&walk->ends, &walk->starts, end);
    record.end = {end, end_place.line, end_place.column};
    record.constant = place_at(&walk->starts, (int)(expression->constant.start - buf));
    record.constant_end = (int32_t)(expression->constant.end - buf);
    record.statement_if = -1;
    record.statement_else = -1;
    record.else_offset = -1;
    store->statements[index] = record;
    if (statement->type == STATEMENT_IF_ELSE) {
        const statement_if_else* if_else = statement->statement_if_else;
        int32_t then_index = add_statement(walk, if_else->statement_if,
                                           then_start(buf, store->size, if_else), index);
        if (then_index < 0) return -1;
        store->statements[index].statement_if = then_index;
        if (if_else->statement_else) {
            else_place place = else_place_of(buf, store->size, if_else);
            int32_t else_index =
                add_statement(walk, if_else->statement_else, place.branch_start, index);
            if (else_index < 0) return -1;
            store->statements[index].statement_else = else_index;
            store->statements[index].else_offset = place.else_offset;
        }
    }
    return index;
}

static minicc_place place_of(int offset, source_place place) {
    return {offset, place.line, place.column};
}

// The fix and related places of the error about to be added at index
// error_count.
static bool add_error_extras(document_store* store, const reported_error* error) {
    size_t index = store->document.error_count;
    if (!grow((void**)&store->extras, &store->extras_capacity, index, sizeof(error_extras))) {
        return false;
    }
    store->extras[index] = {(uint32_t)store->edit_count, (uint32_t)error->fix_count,
                            (uint32_t)store->related_count, (uint32_t)error->related_count};
    for (int i = 0; i < error->fix_count; i++) {
        if (!grow((void**)&store->edits, &store->edit_capacity, store->edit_count,
                  sizeof(minicc_edit))) {
            return false;
        }
        const fix_edit* edit = &error->fix[i];
        store->edits[store->edit_count++] = {place_of(edit->start, edit->start_place),
                                             place_of(edit->end, edit->end_place), edit->text};
    }
    for (int i = 0; i < error->related_count; i++) {
        if (!grow((void**)&store->related, &store->related_capacity, store->related_count,
                  sizeof(minicc_related))) {
            return false;
        }
        const related_place* related = &error->related[i];
        store->related[store->related_count++] = {place_of(related->offset, related->place),
                                                  related->message};
    }
    return true;
}

static bool add_error(document_store* store, const reported_error* error) {
    if (!add_error_extras(store, error)) return false;
    size_t length = strlen(error->message) + 1;
    if (!grow((void**)&store->errors, &store->error_capacity, store->document.error_count,
              sizeof(minicc_error))) {
        return false;
    }
    while (store->messages_used + length > store->messages_capacity) {
        size_t wanted = store->messages_capacity ? store->messages_capacity * 2 : 4096;
        char* grown = (char*)realloc(store->messages, wanted);
        if (!grown) return false;
        store->messages = grown;
        store->messages_capacity = wanted;
    }
    minicc_error record = {};
    record.kind = error->result;
    record.place = {error->offset, error->place.line, error->place.column};
    record.found_end = error->found_end;
    record.expected = error->expected;
    record.found = token_type_str(error->found);
    // An offset into messages for now: the block may still move.
    record.message = (const char*)(uintptr_t)store->messages_used;
    record.note = error->note;
    memcpy(store->messages + store->messages_used, error->message, length);
    store->messages_used += length;
    store->errors[store->document.error_count++] = record;
    return true;
}

static bool read_document(document_store* store) {
    const uint8_t* buf = store->source;
    int size = store->size;
    statement_reader reader = statement_reader_start(buf, size);
    tree_walk walk = {store, place_cursor_start(buf), place_cursor_start(buf)};
    place_cursor error_places = place_cursor_start(buf);
    statement_read read;
    while (read_statement(&reader, &read)) {
        int start = (int)(read.first.start - buf);
        if (read.result == READ_GOOD) {
            token_reader tokens = {false, {}, {buf, start, size}};
            malloc_class_arena_reset();
            statement* tree = parse_statement(&tokens);
            if (add_statement(&walk, tree, start, -1) < 0) return false;
            continue;
        }
        reported_error error;
        report_of_read(&read, buf, size, &error_places, &error);
        if (!add_error(store, &error)) return false;
    }
    for (size_t i = 0; i < store->document.error_count; i++) {
        store->errors[i].message = store->messages + (uintptr_t)store->errors[i].message;
    }
    store->document.statements = store->statements;
    store->document.errors = store->errors;
    return true;
}

minicc_document* minicc_parse_document(const uint8_t* buf, size_t size) {
    if (size > (size_t)INT32_MAX) return nullptr;
    auto* store = (document_store*)calloc(1, sizeof(document_store));
    if (!store) return nullptr;
    // One byte more, so that an empty source has a buffer too.
    store->source = (uint8_t*)malloc(size + 1);
    store->size = (int)size;
    // memcpy may not be passed a null pointer even for no bytes: an empty
    // buffer is copied by no call at all, however it is passed.
    if (store->source && size > 0) memcpy(store->source, buf, size);
    bool read = store->source && read_document(store);
    malloc_class_arena_reset();
    if (!read) {
        minicc_document_free(&store->document);
        return nullptr;
    }
    return &store->document;
}

const char* minicc_document_json(minicc_document* document) {
    auto* store = (document_store*)document;
    if (store->json) return store->json;
    memory_text text = {nullptr, 0, 0};
    FILE* out = memory_stream_open(&text);
    if (!out) return nullptr;
    parse_options options = {"<stdin>", PARSE_OUTPUT_JSON, false, false, true, 0};
    bool kept = parse_run(store->source, store->size, options, out) != 2;
    malloc_class_arena_reset();
    // A document that could not all be written is no document.
    if (!memory_stream_close(out, &text) || !kept) {
        free(text.text);
        return nullptr;
    }
    store->json = text.text;
    return text.text;
}

const minicc_edit* minicc_document_fix(const minicc_document* document, size_t error,
                                       size_t* count) {
    auto* store = (const document_store*)document;
    *count = 0;
    if (error >= document->error_count) return nullptr;
    *count = store->extras[error].edit_count;
    return store->edits ? store->edits + store->extras[error].edit_first : nullptr;
}

const minicc_related* minicc_document_related(const minicc_document* document, size_t error,
                                              size_t* count) {
    auto* store = (const document_store*)document;
    *count = 0;
    if (error >= document->error_count) return nullptr;
    *count = store->extras[error].related_count;
    return store->related ? store->related + store->extras[error].related_first : nullptr;
}

const minicc_token* minicc_document_tokens(minicc_document* document, size_t* count) {
    auto* store = (document_store*)document;
    if (!store->tokens) {
        const uint8_t* buf = store->source;
        lexer_state lexer = {buf, 0, store->size};
        place_cursor places = place_cursor_start(buf);
        size_t capacity = 0;
        for (;;) {
            if (!grow((void**)&store->tokens, &capacity, store->token_count,
                      sizeof(minicc_token))) {
                free(store->tokens);
                store->tokens = nullptr;
                store->token_count = 0;
                *count = 0;
                return nullptr;
            }
            token token = lexer_next_token(&lexer);
            int offset = (int)(token.start - buf);
            store->tokens[store->token_count++] = {
                token.type, place_of(offset, place_cursor_advance(&places, offset)),
                (int32_t)(token.end - buf)};
            if (token.type == TOKEN_EOF) break;
        }
    }
    *count = store->token_count;
    return store->tokens;
}

const minicc_step* minicc_document_steps(minicc_document* document, size_t* count) {
    auto* store = (document_store*)document;
    if (!store->steps) {
        step_sink sink = step_sink_start(STEP_SINK_ARRAY, nullptr, store->source, store->size);
        statement_reader reader = statement_reader_traced(store->source, store->size, &sink);
        statement_read read;
        while (read_statement(&reader, &read)) {
        }
        malloc_class_arena_reset();
        // One step more, so that a reading of no step has an array too.
        auto* steps = (minicc_step*)malloc((sink.count + 1) * sizeof(minicc_step));
        if (sink.failed || !steps) {
            free(steps);
            step_sink_free(&sink);
            *count = 0;
            return nullptr;
        }
        const uint8_t* buf = store->source;
        int32_t errors = 0;
        for (size_t i = 0; i < sink.count; i++) {
            const parse_step* step = &sink.steps[i];
            int offset =
                (int)((step->kind == STEP_LEAVE ? step->token.end : step->token.start) - buf);
            bool error = step->kind == STEP_ERROR || step->kind == STEP_LIMIT;
            steps[i] = {step->kind,
                        step->depth,
                        step->token.type,
                        place_of(offset, step->place),
                        (int32_t)(step->token.end - buf),
                        step->other >= 0 ? place_of(step->other, step->other_place)
                                         : minicc_place{-1, 0, 0},
                        step->kind == STEP_LEAVE ? (uint32_t)step->type : 0,
                        step->kind == STEP_RESUME ? (uint32_t)step->rule : 0,
                        error ? errors++ : -1};
        }
        store->steps = steps;
        store->step_count = sink.count;
        step_sink_free(&sink);
    }
    *count = store->step_count;
    return store->steps;
}

void minicc_document_free(minicc_document* document) {
    if (!document) return;
    auto* store = (document_store*)document;
    free(store->edits);
    free(store->related);
    free(store->extras);
    free(store->tokens);
    free(store->steps);
    free(store->source);
    free(store->statements);
    free(store->errors);
    free(store->messages);
    free(store->json);
    free(store);
}

// What the caller gets of a text of the tools: it, or NULL where they made
// none.
static minicc_text_status give_text(minicc_text_status status, char* made, size_t made_length,
                                    char** text, size_t* length) {
    *text = made;
    if (length) *length = made ? made_length : 0;
    return status;
}

// Clears *text, so that a call refused gives no text either.
static bool text_arguments_bad(const uint8_t* buf, size_t size, char** text, size_t* length) {
    if (text) *text = nullptr;
    if (length) *length = 0;
    return !text || (!buf && size > 0);
}

// The tools read no byte of an empty buffer, but are given one all the same.
static const uint8_t no_bytes[1] = {0};

minicc_text_status minicc_format_source(const uint8_t* buf, size_t size, char** text,
                                        size_t* length) {
    if (text_arguments_bad(buf, size, text, length)) return MINICC_TEXT_BAD_ARGUMENT;
    formatted_source result;
    format_source(size ? buf : no_bytes, size, &result);
    minicc_text_status status = result.status == FORMAT_DONE         ? MINICC_TEXT_DONE
                                : result.status == FORMAT_HAS_ERRORS ? MINICC_TEXT_HAS_ERRORS
                                                                     : MINICC_TEXT_NO_MEMORY;
    return give_text(status, result.text, result.length, text, length);
}

minicc_text_status minicc_fix_source(const uint8_t* buf, size_t size, char** text, size_t* length) {
    if (text_arguments_bad(buf, size, text, length)) return MINICC_TEXT_BAD_ARGUMENT;
    fixed_source result;
    fix_source(size ? buf : no_bytes, size, &result);
    minicc_text_status status = result.status == FIX_DONE          ? MINICC_TEXT_DONE
                                : result.status == FIX_ERRORS_LEFT ? MINICC_TEXT_HAS_ERRORS
                                                                   : MINICC_TEXT_NO_MEMORY;
    return give_text(status, result.text, result.length, text, length);
}

void minicc_text_free(char* text) { free(text); }
