/* Lists every statement and every error of a source, with its note, from C.
 * Usage: consumer_errors [SOURCE] */
#include <minicc/document.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    const char* source = argc > 1 ? argv[1] : "return 1 retrun 2\nif (1) return x else return 3";
    /* The length is passed explicitly and leaves out the terminating NUL. */
    struct minicc_document* doc = minicc_parse_document((const uint8_t*)source, strlen(source));
    if (!doc) {
        fprintf(stderr, "consumer_errors: out of memory\n");
        return 1;
    }
    for (size_t i = 0; i < doc->statement_count; i++) {
        const struct minicc_statement* s = &doc->statements[i];
        /* A nested statement has a parent of zero or more; a negative one marks the top level. The
           branches of an if are therefore not listed on their own. */
        if (s->parent >= 0) continue; /* the top-level statements only */
        printf("%d:%d: %s statement\n", s->start.line, s->start.column,
               s->type == MINICC_STATEMENT_RETURN ? "return" : "if");
    }
    for (size_t i = 0; i < doc->error_count; i++) {
        const struct minicc_error* e = &doc->errors[i];
        printf("%d:%d: error: %s\n", e->place.line, e->place.column, e->message);
        /* Not every error has a note, so the pointer is tested before it is printed. */
        if (e->note) printf("%d:%d: note: %s\n", e->place.line, e->place.column, e->note);
    }
    /* Read before the document is freed, because the count is part of it. */
    int status = doc->error_count ? 1 : 0;
    minicc_document_free(doc);
    return status;
}
