// Checks of minicc-parse's JSON documents against the source they describe,
// with a real JSON parser. Built without coverage instrumentation: the
// parser's branches would otherwise be what the fuzzer explores, and its
// instrumented parse would cost most of each run.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The document of the trees: it parses, every token and statement in it
// agrees with the source and with a recount of its place, in the order of the
// offsets, and it holds errors, at their recounted places, in increasing
// offsets, exactly when the parse failed (one at most unless keep_going).
void check_tree_document(const char* text, size_t length, const uint8_t* buf, int size, bool failed,
                         bool keep_going);

// The document of the tokens: every token as above, the last one TOKEN_EOF,
// and status 1 exactly when one of them is TOKEN_INVALID.
void check_tokens_document(const char* text, size_t length, const uint8_t* buf, int size,
                           int status);
