// The browser playground's entry points: the JSON documents of minicc-parse
// --tokens --json and --json for a buffer of bytes, written to memory and
// handed to the page as NUL-terminated text with its length. Also the web
// binding of the fatal check: instead of ending the program it returns to the
// entry point, so a syntax error, a limit or even a fault inside minicc
// leaves the module ready for the next call.
#include <malloc.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "assert_hosted.h"
#include "malloc.h"
#include "parse_run.h"

// Where a failed check returns to: set for the length of one run, null
// outside.
static jmp_buf* run_return;
// The check's report when it was a fault inside minicc; empty otherwise.
static char fault_report[512];
// The documents are written into one buffer kept from run to run: it grows
// by doubling and is never zero-filled, so a run copies its text once. The
// page copies the text out before the next run overwrites it.
struct document_buffer {
    char* text;
    size_t length;
    size_t capacity;  // one more than the longest text it holds, for the NUL
};

static document_buffer document;

// The most the buffer may grow to; the tests lower it to make a document
// that does not fit without writing gigabytes.
static size_t document_limit = SIZE_MAX;

static ssize_t document_write(void* cookie, const char* data, size_t size) {
    auto* buffer = (document_buffer*)cookie;
    if (size >= buffer->capacity - buffer->length) {
        size_t capacity = buffer->capacity ? buffer->capacity : 1u << 16;
        while (size >= capacity - buffer->length) {
            if (capacity > SIZE_MAX / 2) return -1;
            capacity *= 2;
        }
        if (capacity > document_limit) return -1;
        auto* grown = (char*)realloc(buffer->text, capacity);
        if (grown == nullptr) return -1;
        buffer->text = grown;
        buffer->capacity = capacity;
    }
    memcpy(buffer->text + buffer->length, data, size);
    buffer->length += size;
    return (ssize_t)size;
}

// The writers put out many short pieces; a large stream buffer makes few
// calls of document_write from them.
static char stream_buffer[1 << 16];

void assert_fail(const char* condition, const char* file, unsigned int line, const char* function) {
    // Nothing of the library runs outside an entry point, so no check can
    // fail there; if one did, there would be nowhere to return to.
    if (run_return == nullptr) abort();
    if (!parse_run_input_failure()) {
        snprintf(fault_report, sizeof fault_report, "%s:%u: %s: Assertion `%s' failed.", file, line,
                 function, condition);
    }
    longjmp(*run_return, 1);
}

enum web_run : uint32_t {
    WEB_RUN_TOKENS = 0,
    WEB_RUN_PARSE = 1,
    WEB_RUN_FAULT = 2,  // a check that fails outside any parse, for the tests
};

// A run over buf[0, size): the document's text, or null after a fault
// (minicc_web_fault says which) or when memory ran out.
static const char* web_run(web_run run, const uint8_t* buf, int size) {
    fault_report[0] = '\0';
    document.length = 0;
    cookie_io_functions_t io = {nullptr, document_write, nullptr, nullptr};
    FILE* out = fopencookie(&document, "w", io);
    if (out == nullptr) return nullptr;
    (void)setvbuf(out, stream_buffer, _IOFBF, sizeof stream_buffer);

    // The command's options for standard input, so that the documents equal
    // `minicc-parse --json -` byte for byte; the report is the page's to show.
    parse_options options = {"<stdin>", PARSE_OUTPUT_JSON, false, false, false, 0};
    jmp_buf here;
    if (setjmp(here) == 0) {
        run_return = &here;
        switch (run) {
        case WEB_RUN_TOKENS: (void)tokens_run(buf, size, options, out); break;
        case WEB_RUN_PARSE: (void)parse_run(buf, size, options, out); break;
        case WEB_RUN_FAULT: assert_hosted_fail("a fault inside minicc, for the tests"); break;
        }
    } else {
        parse_run_abandon();
    }
    run_return = nullptr;
    malloc_class_arena_reset();
    // A write that failed (no memory to grow into) loses its piece, but the
    // smaller ones after it may still fit, and fclose reports only its own
    // flush: the stream's error state is what tells a cut document.
    bool written = fflush(out) == 0 && !ferror(out);
    written = fclose(out) == 0 && written;
    if (!written) {
        // The buffer grew as far as memory allowed: give it back rather than
        // hold it for the runs to come.
        free(document.text);
        document = {nullptr, 0, 0};
        return nullptr;
    }
    if (fault_report[0] != '\0' || document.text == nullptr) return nullptr;
    document.text[document.length] = '\0';
    return document.text;
}

extern "C" {

const char* minicc_web_tokens(const uint8_t* buf, int size) {
    return web_run(WEB_RUN_TOKENS, buf, size);
}

const char* minicc_web_parse(const uint8_t* buf, int size) {
    return web_run(WEB_RUN_PARSE, buf, size);
}

// A run that ends in a fault inside minicc, so that the tests see the page
// get its report and the module go on.
const char* minicc_web_fault_for_tests(const uint8_t* buf, int size) {
    return web_run(WEB_RUN_FAULT, buf, size);
}

// The report of the fault that made the last run return null; empty if it
// ran out of memory instead.
const char* minicc_web_fault() { return fault_report; }

// The length of the text the last run returned, its NUL not counted.
size_t minicc_web_length() { return document.length; }

// Bytes of the C heap in use, for the tests that check the runs leak nothing.
size_t minicc_web_heap_in_use() { return mallinfo().uordblks; }

// For the tests: the most bytes a document may take (0: no limit); the buffer
// is given back, so that it grows under the new limit from the start.
void minicc_web_limit_document_for_tests(size_t limit) {
    document_limit = limit ? limit : SIZE_MAX;
    free(document.text);
    document = {nullptr, 0, 0};
}
}
