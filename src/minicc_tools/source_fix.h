// Every fix of a source applied, as `minicc-format --fix` and the language
// server's "fix all" apply them: the fixes of all errors at once, then the
// text read again and fixed again while a round applies any, since a fix
// may bring the next error to light (`if 1 return 2` takes `(`, then `)`).
//
// Not thread-safe: the reading uses the library's class arena, one per
// process.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum fix_status : uint32_t {
    FIX_DONE = 0,         // text holds the fixed source, which has no error left
    FIX_ERRORS_LEFT = 1,  // text holds the fixed source, with errors no fix mends
    FIX_NO_MEMORY = 2,    // memory ran out, or the source is over INT32_MAX bytes
};

struct fixed_source {
    fix_status status;
    // FIX_DONE and FIX_ERRORS_LEFT: length bytes and a NUL after them, from
    // malloc, for the caller to free. Null for FIX_NO_MEMORY.
    char* text;
    size_t length;
    size_t fixes;   // the edits applied, over all rounds
    size_t rounds;  // the readings that applied some
};

// A bound on the rounds, so that no source can keep the fixing going: each
// round mends at least one error, and a source that still has a fix after
// this many is left with it.
constexpr size_t max_fix_rounds = 64;

void fix_source(const uint8_t* buf, size_t size, fixed_source* result);

// fix_source after its first round, made from the errors' fixes a reading
// of the source kept (as the language server holds them): text[0, length)
// the source with that round's fixes applied. Where no later round applies
// a fix, as is most often so, that is the fixed text and result->text is
// text itself, not copied; otherwise result->text is the later rounds' text,
// from malloc as fix_source gives it.
void fix_source_after_first_round(char* text, size_t length, size_t fixes, fixed_source* result);
