// Deterministic corpora for the benchmarks: the same bytes on every machine
// and every run, from a fixed seed and a generator of our own (no library
// random number generator, whose sequence may change between versions).
#pragma once

#include <stddef.h>
#include <stdint.h>

enum corpus_kind : uint32_t {
    CORPUS_REALISTIC,    // functions, declarations, if/else and returns
    CORPUS_WORDS,        // identifiers and keywords only
    CORPUS_PUNCTUATION,  // mostly ( ) { } ; with a few short names and constants
    CORPUS_STATEMENTS,   // what the statement parser accepts: return and if/else
    CORPUS_KIND_COUNT,
};

// The file name stem of a kind, "realistic", "words", ...
const char* corpus_kind_name(corpus_kind kind);

// Fills exactly size bytes of out. Every corpus lexes to its end without an
// invalid token; the statements corpus also parses statement by statement.
void generate_corpus(corpus_kind kind, uint8_t* out, size_t size);
