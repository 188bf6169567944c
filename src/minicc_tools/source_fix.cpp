#include "source_fix.h"

#include <stdlib.h>
#include <string.h>

#include "error_message.h"
#include "malloc.h"
#include "statement_reader.h"

// What a round does with its text as it comes.
enum fix_output_kind : uint32_t {
    FIX_OUTPUT_GROWN = 0,    // kept in memory from malloc, grown as needed, with a NUL
    FIX_OUTPUT_COUNTED = 1,  // not kept: only its length counted
};

// The text being built: failed once memory has run out.
struct fix_output {
    fix_output_kind kind;
    char* text;
    size_t length;
    size_t capacity;
    bool failed;
};

static void put(fix_output* out, const void* bytes, size_t n) {
    if (out->failed) return;
    if (out->kind == FIX_OUTPUT_COUNTED) {
        out->length += n;
        return;
    }
    if (n >= out->capacity - out->length) {
        size_t wanted = out->capacity ? out->capacity : 4096;
        while (wanted - out->length <= n && wanted <= SIZE_MAX / 2) wanted *= 2;
        char* grown = wanted - out->length > n ? (char*)realloc(out->text, wanted) : nullptr;
        if (!grown) {
            out->failed = true;
            return;
        }
        out->text = grown;
        out->capacity = wanted;
    }
    if (n) memcpy(out->text + out->length, bytes, n);
    out->length += n;
}

// One round: buf with the fix of every error applied, into out; the edits
// applied and the errors met go to *fixes and *errors. The errors come in
// file order and so do their edits, which never overlap: an edit that
// would is left for the next round.
static void fix_round(const uint8_t* buf, int size, fix_output* out, size_t* fixes,
                      size_t* errors) {
    statement_reader reader = statement_reader_start(buf, size);
    place_cursor places = place_cursor_start(buf);
    statement_read read;
    int copied = 0;  // buf[0, copied) is in out
    *fixes = 0;
    *errors = 0;
    while (read_statement(&reader, &read)) {
        if (read.result == READ_GOOD) continue;
        ++*errors;
        reported_error error;
        report_of_read(&read, buf, size, &places, &error);
        for (int i = 0; i < error.fix_count; i++) {
            const fix_edit* edit = &error.fix[i];
            if (edit->start < copied) continue;
            put(out, buf + copied, (size_t)(edit->start - copied));
            put(out, edit->text, strlen(edit->text));
            copied = edit->end;
            ++*fixes;
        }
    }
    malloc_class_arena_reset();
    put(out, buf + copied, (size_t)(size - copied));
    if (out->kind != FIX_OUTPUT_GROWN) return;
    put(out, "", 1);  // the NUL, not counted in the length
    if (!out->failed) out->length--;
}

// The rounds from the one that reads current (from malloc, which they take
// over), each counted in result, until one applies no fix or the last one
// is done.
static void rounds_from(fix_output current, fixed_source* result) {
    size_t errors = 0;
    for (;;) {
        fix_output next = {};
        size_t fixes = 0;
        fix_round((const uint8_t*)current.text, (int)current.length, &next, &fixes, &errors);
        if (next.failed || next.length > (size_t)INT32_MAX) {
            free(current.text);
            free(next.text);
            result->status = FIX_NO_MEMORY;
            return;
        }
        if (fixes == 0 || result->rounds == max_fix_rounds) {
            free(next.text);
            break;
        }
        free(current.text);
        current = next;
        result->fixes += fixes;
        result->rounds++;
    }
    result->status = errors ? FIX_ERRORS_LEFT : FIX_DONE;
    result->text = current.text;
    result->length = current.length;
}

// A malloc'd copy of buf[0, size) with a NUL after it, to be read in the
// next round; failed if there is no memory for it.
static fix_output copy_of(const uint8_t* buf, size_t size) {
    fix_output copy = {};
    put(&copy, buf, size);
    put(&copy, "", 1);
    if (!copy.failed) copy.length--;
    return copy;
}

void fix_source(const uint8_t* buf, size_t size, fixed_source* result) {
    memset(result, 0, sizeof *result);
    result->status = FIX_NO_MEMORY;
    if (size > (size_t)INT32_MAX) return;
    // The text of the last round, and the one being built: twice the
    // source at most, give or take the edits.
    fix_output current = copy_of(buf, size);
    if (current.failed) {
        free(current.text);
        return;
    }
    rounds_from(current, result);
}

void fix_source_after_first_round(char* text, size_t length, size_t fixes, fixed_source* result) {
    memset(result, 0, sizeof *result);
    result->status = FIX_NO_MEMORY;
    if (length > (size_t)INT32_MAX) return;
    result->fixes = fixes;
    result->rounds = 1;
    // Mostly the first round's text is the fixed one: the next round is
    // counted to tell, so that its text is not built beside the first's.
    fix_output counted = {FIX_OUTPUT_COUNTED, nullptr, 0, 0, false};
    size_t next_fixes = 0, errors = 0;
    fix_round((const uint8_t*)text, (int)length, &counted, &next_fixes, &errors);
    if (next_fixes == 0 || result->rounds == max_fix_rounds) {
        result->status = errors ? FIX_ERRORS_LEFT : FIX_DONE;
        result->text = text;
        result->length = length;
        return;
    }
    fix_output current = copy_of((const uint8_t*)text, length);
    if (current.failed) {
        free(current.text);
        return;
    }
    rounds_from(current, result);
}
