// Linked into the test builds only (the unit tests and the copies of the
// commands in tests/forced/), never into the installed commands: before
// main, MINICC_LEXER_PATH=scalar|sse2|avx2 makes the lexer use that path, so
// that every test runs on each path. Unset, the lexer chooses as it always
// does. An unknown name is an error (status 2); a path that this build or
// this processor lacks ends the run with status 77, which the test command
// counts as skipped, so a missing path is never silently replaced by another.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lexer.h"

static const lexer_path paths[] = {LEXER_PATH_SCALAR, LEXER_PATH_SSE2, LEXER_PATH_AVX2};

__attribute__((constructor)) static void force_lexer_path_from_env() {
    const char* name = getenv("MINICC_LEXER_PATH");
    if (!name) return;
    for (lexer_path path : paths) {
        if (strcmp(name, lexer_path_name(path)) != 0) continue;
        if (lexer_force_path(path)) return;
        fprintf(stderr, "MINICC_LEXER_PATH=%s: this build or this processor has no %s path\n", name,
                name);
        exit(77);
    }
    fprintf(stderr, "MINICC_LEXER_PATH=%s: unknown lexer path (scalar, sse2 or avx2)\n", name);
    exit(2);
}
