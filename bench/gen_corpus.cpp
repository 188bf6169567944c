// gen_corpus DIR: writes the benchmark corpora into DIR, NAME-64m.c and
// NAME-1m.c for the realistic, words and punctuation kinds, and the
// statements kind at 1 MiB, 8 MiB and 16 MiB for the parser.
#include <stdio.h>
#include <stdlib.h>

#include "corpus.h"

static bool write_corpus(const char* dir, corpus_kind kind, const char* tag, size_t size) {
    uint8_t* bytes = (uint8_t*)malloc(size);
    if (!bytes) {
        fprintf(stderr, "gen_corpus: cannot allocate %zu bytes\n", size);
        return false;
    }
    generate_corpus(kind, bytes, size);
    char path[4096];
    snprintf(path, sizeof path, "%s/%s-%s.c", dir, corpus_kind_name(kind), tag);
    FILE* file = fopen(path, "wb");
    bool ok = file && fwrite(bytes, 1, size, file) == size;
    if (file && fclose(file) != 0) ok = false;
    if (!ok) perror(path);
    free(bytes);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gen_corpus DIR\n");
        return 1;
    }
    const size_t mib = 1 << 20;
    for (uint32_t kind = 0; kind < CORPUS_KIND_COUNT; kind++) {
        if (!write_corpus(argv[1], (corpus_kind)kind, "1m", mib)) return 1;
        if (kind == CORPUS_STATEMENTS) {
            // minicc-parse's tree is about 17 times its input: 16 MiB give
            // a run long enough to time.
            if (!write_corpus(argv[1], (corpus_kind)kind, "16m", 16 * mib)) return 1;
            // The reading's modes side by side: --trace writes about 30
            // times its input, so half the size keeps its runs short.
            if (!write_corpus(argv[1], (corpus_kind)kind, "8m", 8 * mib)) return 1;
            continue;
        }
        if (!write_corpus(argv[1], (corpus_kind)kind, "64m", 64 * mib)) return 1;
    }
    return 0;
}
