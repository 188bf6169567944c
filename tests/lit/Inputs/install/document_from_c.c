/* A C program that asks for every error of a source: it lists the document's
 * statements and errors, then reads a second source to show that nothing of
 * the first is left behind. */
#include <minicc/document.h>
#include <stdio.h>
#include <string.h>

static int list(const char* source) {
    struct minicc_document* doc = minicc_parse_document((const uint8_t*)source, strlen(source));
    if (!doc) return 1;
    for (size_t i = 0; i < doc->statement_count; i++) {
        const struct minicc_statement* s = &doc->statements[i];
        printf("statement %s %d:%d-%d:%d parent %d\n",
               s->type == MINICC_STATEMENT_RETURN ? "return" : "if", s->start.line,
               s->start.column, s->end.line, s->end.column, s->parent);
    }
    for (size_t i = 0; i < doc->error_count; i++) {
        const struct minicc_error* e = &doc->errors[i];
        printf("error %d:%d %s (%s)\n", e->place.line, e->place.column, e->message,
               e->note ? e->note : "no note");
    }
    minicc_document_free(doc);
    return 0;
}

int main(void) {
    if (list("return 1 retrun 2\nif (1) return x else return 3")) return 1;
    if (list("if (1) return 2")) return 1;
    return 0;
}
