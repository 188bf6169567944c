/*
 * Puts the tools' parser, lexer, formatter and fixer behind plain C calls. Parsing copies the
 * source into a store and returns the document embedded in it; later calls cast that pointer back
 * to reach the rest. The JSON text, tokens and steps are made from the stored source on first
 * request and kept there, so a repeated call returns the same pointer. Formatting and fixing need
 * no document: they check the arguments, run the tool and pass its text to the caller.
 */
#include "document.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "document_edit.h"
#include "document_store.h"
#include "lexer.h"
#include "malloc.h"
#include "memory_stream.h"
#include "parse_run.h"
#include "parse_steps.h"
#include "source_fix.h"
#include "source_format.h"
#include "source_place.h"
#include "statement_reader.h"

static minicc_place place_of(int offset, source_place place) {
    return {offset, place.line, place.column};
}

minicc_document* minicc_parse_document(const uint8_t* buf, size_t size) {
    document_store* store = store_with_copy(buf, size);
    if (!store) return nullptr;
    if (!store_read_all(store)) {
        // A reading that failed midway is released by the same call as a finished document, so
        // that call must cope with a partly filled store.
        minicc_document_free(&store->document);
        return nullptr;
    }
    // The casts back to document_store in the other calls hold only while document is the store's
    // first member.
    return &store->document;
}

const char* minicc_document_json(minicc_document* document) {
    auto* store = (document_store*)document;
    if (store->json) return store->json;
    memory_text text = {};
    FILE* out = memory_stream_open(&text);
    if (!out) return nullptr;
    parse_options options = {"<stdin>", PARSE_OUTPUT_JSON, false, false, true, 0};
    bool kept = parse_run(store->source, store->size, options, out) != 2;
    // The class arena is one per process, so it is emptied even when the run failed, before
    // another call uses it.
    malloc_class_arena_reset();
    // A document that could not all be written is no document.
    if (!memory_stream_close(out, &text) || !kept) {
        // The close stands first in the test, so the stream is closed after a failed run too. The
        // store keeps nothing, and a later call tries again.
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
    // Indexing extras directly needs them in one piece from index 0, in step with the errors. With
    // 2 errors, indexes 0 and 1 pass, and 2 gives NULL with a count of 0.
    if (error >= document->error_count) return nullptr;
    *count = store->extras[error].edit_count;
    return store->extras[error].edits;
}

const minicc_related* minicc_document_related(const minicc_document* document, size_t error,
                                              size_t* count) {
    auto* store = (const document_store*)document;
    *count = 0;
    if (error >= document->error_count) return nullptr;
    *count = store->extras[error].related_count;
    return store->extras[error].related;
}

const minicc_token* minicc_document_tokens(minicc_document* document, size_t* count) {
    auto* store = (document_store*)document;
    if (!store->tokens) {
        const uint8_t* buf = store->source;
        lexer_state lexer = {buf, 0, store->size};
        place_cursor places = place_cursor_start(buf);
        size_t capacity = 0;
        for (;;) {
            if (!store_grow((void**)&store->tokens, &capacity, store->token_count,
                            sizeof(minicc_token))) {
                // A partial array must not stay: a non-null tokens pointer counts as complete on
                // the next call.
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
            // The end token is stored before the loop stops, so a finished array is never empty:
            // 'return 1;' gives 4 tokens, three ending at offsets 6, 8 and 9, then TOKEN_EOF.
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
        // The loop runs for what the reader writes to the sink; the statements themselves are
        // passed over.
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
        // Counts errors in reading order to match the document's error array: steps ERROR, SKIP,
        // LIMIT get 0, -1, 1.
        int32_t errors = 0;
        for (size_t i = 0; i < sink.count; i++) {
            const parse_step* step = &sink.steps[i];
            int offset =
                (int)((step->kind == STEP_LEAVE ? step->token.end : step->token.start) - buf);
            bool error = step->kind == STEP_ERROR || step->kind == STEP_LIMIT;
            // Kind, token type, statement type and rule pass through as numbers, so the library's
            // enums must keep the values document.h lists.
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
    store_drop_requested(store);
    store_free_errors(store);
    // A borrowed source belongs to whoever opened the document and must outlive this call's part
    // in it.
    if (!store->borrowed) free((void*)store->source);
    free(store->statements);
    free(store->entries);
    // The document lies inside the store, so this also ends the caller's pointer and has to come
    // last.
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
    // The result's text is not freed here; ownership goes to the caller through give_text.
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
    // With errors left the text is still handed over, so the caller has one to free under that
    // status too.
    return give_text(status, result.text, result.length, text, length);
}

void minicc_text_free(char* text) { free(text); }
