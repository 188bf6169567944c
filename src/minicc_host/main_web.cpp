// The browser playground's entry points: for a buffer of bytes, the JSON
// documents of `minicc-parse --tokens --json -` and of the document interface
// (the text of `minicc-parse --json -k --max-errors=0 -`: every error and
// the trees of all good statements), handed to the page as NUL-terminated
// text with its length; the source laid out or with every fix applied, as
// minicc-format gives them; and the steps of the reading as the document's
// array of records; and, for the npm package, the document interface itself,
// whose records the package reads from the module's memory. Also the web
// binding of the fatal check: instead of ending the program it returns to
// the entry point, so even a fault inside minicc leaves the module ready for
// the next call.
#include <malloc.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "assert_hosted.h"
#include "assert_report.h"
#include "document.h"
#include "document_edit.h"
#include "document_store.h"
#include "malloc.h"
#include "memory_stream.h"
#include "parse_run.h"
#include "source_fix.h"
#include "source_format.h"

// Where a failed check returns to: set for the length of one run, null
// outside.
static jmp_buf* run_return;
// The check's report when it was a fault inside minicc; empty otherwise.
static char fault_report[512];
// The token listings are written into one block kept from run to run, so
// that a run copies its text once. The page copies the text out before the
// next run overwrites it.
static memory_text listing;

// The document of the last parse, held until the page has copied its text.
static minicc_document* parsed;

// The length of the text the last run returned (for the steps, how many).
static size_t returned_length;

// The text of the last format or fix, from malloc, held until the page has
// copied it; and that run's status and count (the errors a format refused
// for, the edits a fix applied).
static char* edited;
static uint32_t returned_status;
static size_t returned_count;

// The page and the package read the records as 32-bit words: these counts
// are theirs (web/module/document.js).
static_assert(sizeof(minicc_document) == 4 * sizeof(int32_t), "minicc_document is 4 words");
static_assert(sizeof(minicc_statement) == 15 * sizeof(int32_t), "minicc_statement is 15 words");
static_assert(sizeof(minicc_error) == 9 * sizeof(int32_t), "minicc_error is 9 words");
static_assert(sizeof(minicc_edit) == 7 * sizeof(int32_t), "minicc_edit is 7 words");
static_assert(sizeof(minicc_related) == 4 * sizeof(int32_t), "minicc_related is 4 words");
static_assert(sizeof(minicc_token) == 5 * sizeof(int32_t), "minicc_token is 5 words");
static_assert(sizeof(minicc_step) == 13 * sizeof(int32_t), "minicc_step is 13 words");

// The entry points that make a document or a text of their own: whatever
// the last of them kept is given back first.
static void release_kept() {
    minicc_document_free(parsed);
    parsed = nullptr;
    free(edited);
    edited = nullptr;
}

void assert_fail(const char* condition, const char* file, unsigned int line, const char* function) {
    // Nothing of the library runs outside an entry point, so no check can
    // fail there; if one did, there would be nowhere to return to.
    if (run_return == nullptr) abort();
    // The page reads every source through the statement reader, so no check
    // fails for the input: any that fails is a fault inside minicc. No
    // program name: the page says the report is minicc's.
    (void)assert_report_format(fault_report, sizeof fault_report, "", condition, file, line,
                               function);
    longjmp(*run_return, 1);
}

enum web_run : uint32_t {
    WEB_RUN_TOKENS = 0,
    WEB_RUN_FAULT = 1,  // a check that fails outside any parse, for the tests
};

// A listing over buf[0, size): its text, or null after a fault
// (minicc_web_fault says which) or when memory ran out.
static const char* web_run(web_run run, const uint8_t* buf, int size) {
    fault_report[0] = '\0';
    listing.length = 0;
    FILE* out = memory_stream_open(&listing);
    if (out == nullptr) return nullptr;

    // The command's options for standard input, so that the listing equals
    // `minicc-parse --tokens --json -` byte for byte.
    parse_options options = {"<stdin>", PARSE_OUTPUT_JSON, false, false, false, 0};
    jmp_buf here;
    if (setjmp(here) == 0) {
        run_return = &here;
        switch (run) {
        case WEB_RUN_TOKENS: (void)tokens_run(buf, size, options, out); break;
        case WEB_RUN_FAULT: assert_hosted_fail("a fault inside minicc, for the tests"); break;
        }
    }
    run_return = nullptr;
    malloc_class_arena_reset();
    if (!memory_stream_close(out, &listing)) {
        // The block grew as far as memory allowed: give it back rather than
        // hold it for the runs to come.
        free(listing.text);
        listing = {};
        return nullptr;
    }
    if (fault_report[0] != '\0') return nullptr;
    returned_length = listing.length;
    return listing.text;
}

// The document of buf[0, size) as JSON, or null after a fault or when memory
// ran out. No check fails on any input here: the document hands the library
// only statements that the statement reader found good.
static const char* web_parse(const uint8_t* buf, int size) {
    fault_report[0] = '\0';
    release_kept();
    const char* text = nullptr;
    jmp_buf here;
    if (setjmp(here) == 0) {
        run_return = &here;
        parsed = minicc_parse_document(buf, (size_t)size);
        if (parsed) text = minicc_document_json(parsed);
    } else {
        // A fault inside minicc: what the document had made so far is lost
        // with the run, but the next one starts clean.
        parse_run_abandon();
    }
    run_return = nullptr;
    malloc_class_arena_reset();
    if (text == nullptr) {
        minicc_document_free(parsed);
        parsed = nullptr;
        return nullptr;
    }
    returned_length = strlen(text);
    return text;
}

// Runs one of the reading's whole-source jobs with the fatal check bound to
// return here: false after a fault (minicc_web_fault says which).
enum web_job : uint32_t { WEB_JOB_FORMAT = 0, WEB_JOB_FIX = 1, WEB_JOB_STEPS = 2 };

static const void* web_job_run(web_job job, const uint8_t* buf, int size) {
    fault_report[0] = '\0';
    release_kept();
    returned_status = 0;
    returned_count = 0;
    const void* result = nullptr;
    formatted_source formatted = {};
    fixed_source fixed = {};
    jmp_buf here;
    if (setjmp(here) == 0) {
        run_return = &here;
        switch (job) {
        case WEB_JOB_FORMAT:
            format_source(buf, (size_t)size, &formatted);
            returned_status = formatted.status;
            if (formatted.status == FORMAT_DONE) {
                edited = formatted.text;
                returned_length = formatted.length;
                result = edited;
            } else if (formatted.status == FORMAT_HAS_ERRORS) {
                // The refusal's first error is the text the page shows.
                returned_count = formatted.error_count;
                returned_length = strlen(formatted.error_message);
                edited = strdup(formatted.error_message);
                result = edited;
            }
            break;
        case WEB_JOB_FIX:
            fix_source(buf, (size_t)size, &fixed);
            returned_status = fixed.status;
            returned_count = fixed.fixes;
            edited = fixed.text;
            returned_length = fixed.length;
            result = edited;
            break;
        case WEB_JOB_STEPS: {
            parsed = minicc_parse_document(buf, (size_t)size);
            size_t count = 0;
            if (parsed) result = minicc_document_steps(parsed, &count);
            returned_length = count;
            break;
        }
        }
    } else {
        parse_run_abandon();
        result = nullptr;
    }
    run_return = nullptr;
    malloc_class_arena_reset();
    if (result == nullptr) release_kept();
    return result;
}

// The documents the package reads record by record. Unlike the runs above,
// each belongs to its caller from minicc_web_document until
// minicc_web_document_free: the module keeps none of them.
enum web_document_job : uint32_t {
    WEB_DOCUMENT_PARSE = 0,
    WEB_DOCUMENT_TOKENS = 1,
    WEB_DOCUMENT_STEPS = 2,
    WEB_DOCUMENT_SPAN = 3,
};

// The reader's state as the page passes it in one word: else_may_follow,
// after_statement, then the open ifs from bit 2.
static reading_resume resume_of_state(int32_t start, uint32_t state) {
    return {{start, 1, 1}, state >> 2, (state & 1) != 0, (state & 2) != 0};
}

static uint32_t state_of_entry(read_entry entry) {
    return entry.else_may_follow | entry.after_statement << 1 | entry.open_ifs << 2;
}

// For WEB_DOCUMENT_SPAN: where it starts, in which state, and where it stops.
static int32_t span_start;
static uint32_t span_state;
static int32_t span_stop;

// The words of minicc_web_document_entries, held until its next call.
static int32_t* entry_words;

// Runs one document job with the fatal check bound to return here: null
// after a fault (minicc_web_fault says which) or when memory ran out; the
// records' count in returned_length.
static const void* web_document_run(web_document_job job, minicc_document* document,
                                    const uint8_t* buf, int size) {
    fault_report[0] = '\0';
    returned_length = 0;
    const void* result = nullptr;
    jmp_buf here;
    if (setjmp(here) == 0) {
        run_return = &here;
        size_t count = 0;
        switch (job) {
        case WEB_DOCUMENT_PARSE: result = minicc_parse_document(buf, (size_t)size); break;
        case WEB_DOCUMENT_TOKENS: result = minicc_document_tokens(document, &count); break;
        case WEB_DOCUMENT_STEPS: result = minicc_document_steps(document, &count); break;
        case WEB_DOCUMENT_SPAN: {
            reading_resume resume = resume_of_state(span_start, span_state);
            result = document_read_span(buf, (size_t)size, &resume, span_stop);
            break;
        }
        }
        returned_length = count;
    } else {
        parse_run_abandon();
        result = nullptr;
    }
    run_return = nullptr;
    malloc_class_arena_reset();
    return result;
}

extern "C" {

const char* minicc_web_tokens(const uint8_t* buf, int size) {
    return web_run(WEB_RUN_TOKENS, buf, size);
}

const char* minicc_web_parse(const uint8_t* buf, int size) { return web_parse(buf, size); }

// The layout of the source (minicc-format), or for a source with errors the
// message of its first; minicc_web_status says which (enum format_status)
// and minicc_web_count how many errors. Null after a fault or when memory
// ran out.
const char* minicc_web_format(const uint8_t* buf, int size) {
    return (const char*)web_job_run(WEB_JOB_FORMAT, buf, size);
}

// The source with every fix applied (minicc-format --fix without the
// layout); minicc_web_status says whether errors are left (enum fix_status)
// and minicc_web_count how many edits were applied.
const char* minicc_web_fix(const uint8_t* buf, int size) {
    return (const char*)web_job_run(WEB_JOB_FIX, buf, size);
}

// The steps of the reading, minicc_web_length of them: the document's
// array of struct minicc_step (13 words each), held until
// minicc_web_release.
const minicc_step* minicc_web_steps(const uint8_t* buf, int size) {
    return (const minicc_step*)web_job_run(WEB_JOB_STEPS, buf, size);
}

uint32_t minicc_web_status() { return returned_status; }
size_t minicc_web_count() { return returned_count; }

// A run that ends in a fault inside minicc, so that the tests see the page
// get its report and the module go on.
const char* minicc_web_fault_for_tests(const uint8_t* buf, int size) {
    return web_run(WEB_RUN_FAULT, buf, size);
}

// The report of the fault that made the last run return null; empty if it
// ran out of memory instead.
const char* minicc_web_fault() { return fault_report; }

// The length of the text the last run returned, its NUL not counted.
size_t minicc_web_length() { return returned_length; }

// Gives back the document or text of the last call once the page has copied
// it, so that the module holds nothing of it until the next call.
void minicc_web_release() { release_kept(); }

// The document of buf[0, size), for the caller to free with
// minicc_web_document_free; null after a fault or when memory ran out.
minicc_document* minicc_web_document(const uint8_t* buf, int size) {
    return (minicc_document*)web_document_run(WEB_DOCUMENT_PARSE, nullptr, buf, size);
}

// The document's tokens and steps, minicc_web_length of them; they live as
// long as the document. Null after a fault or when memory ran out.
const minicc_token* minicc_web_document_tokens(minicc_document* document) {
    return (const minicc_token*)web_document_run(WEB_DOCUMENT_TOKENS, document, nullptr, 0);
}

const minicc_step* minicc_web_document_steps(minicc_document* document) {
    return (const minicc_step*)web_document_run(WEB_DOCUMENT_STEPS, document, nullptr, 0);
}

// The document of a stretch of a longer text, buf[0, size) its bytes from
// just before one of that text's readings on: read from offset start, where
// that reading begins, in the reader's state there (state: else_may_follow,
// after_statement, then the open ifs from bit 2), as the longer text's
// reading goes on, up to the first reading that would start at or after
// offset stop. Its entries say where it stopped and in which state. Lines
// count from 1 at buf. For the caller to free with minicc_web_document_free;
// null after a fault or when memory ran out.
minicc_document* minicc_web_document_span(const uint8_t* buf, int size, int32_t start,
                                          uint32_t state, int32_t stop) {
    span_start = start;
    span_state = state;
    span_stop = stop;
    return (minicc_document*)web_document_run(WEB_DOCUMENT_SPAN, nullptr, buf, size);
}

// The readings that made the document, minicc_web_length of them, three
// words each: the offset of the first token read, one past the last byte
// any reading up to it looked at, and its kind (enum entry_kind) with the
// reader's state before it from bit 2, as minicc_web_document_span takes
// it. Held until the next call; null when memory ran out.
const int32_t* minicc_web_document_entries(const minicc_document* document) {
    const auto* store = (const document_store*)document;
    size_t count = store_entry_count(store);
    free(entry_words);
    entry_words = (int32_t*)malloc(3 * count * sizeof(int32_t) + 1);
    returned_length = entry_words ? count : 0;
    for (size_t i = 0; entry_words && i < count; i++) {
        read_entry entry = store_entry(store, i);
        entry_words[3 * i] = entry.position;
        entry_words[3 * i + 1] = entry.reach;
        entry_words[3 * i + 2] = (int32_t)(entry.kind | state_of_entry(entry) << 2);
    }
    return entry_words;
}

// Error `error`'s fix and related places, minicc_web_length of them.
const minicc_edit* minicc_web_document_fix(const minicc_document* document, size_t error) {
    return minicc_document_fix(document, error, &returned_length);
}

const minicc_related* minicc_web_document_related(const minicc_document* document, size_t error) {
    return minicc_document_related(document, error, &returned_length);
}

void minicc_web_document_free(minicc_document* document) { minicc_document_free(document); }

// Bytes of the C heap in use, for the tests that check the runs leak nothing.
size_t minicc_web_heap_in_use() { return mallinfo().uordblks; }
}
