/* minicc's statements and every syntax error of a source, for programs.
 *
 * minicc_parse_document reads a buffer statement by statement, as
 * `minicc-parse -k` does: the trees of the good statements with their places,
 * and every error (a syntax error, the nesting limit, a tree too large for the
 * tree store) with its place, what was expected, what was found, a message
 * and, where one fits, a note. The reading goes on after an error by the same
 * rules as the commands'. A document has no error limit.
 *
 * No call ends the process or writes to any stream: a statement with an error
 * never reaches the library's parser, so no fatal check fails on any input,
 * and each call leaves the class arena empty for the next.
 *
 * Not thread-safe: the library's tree store (the class arena) is one per
 * process, so calls must not run at the same time on several threads.
 *
 * Plain C: link minicc::tools (CMake) or the flags of `pkg-config minicc`.
 */
#ifndef MINICC_DOCUMENT_H
#define MINICC_DOCUMENT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A place in the source: a byte offset, and its line and column, both from 1,
 * counted in bytes (a tab or a CR counts one). */
struct minicc_place {
    int32_t offset;
    int32_t line;
    int32_t column;
};

/* The values of the library's statement_type. */
enum minicc_statement_type { MINICC_STATEMENT_RETURN = 0, MINICC_STATEMENT_IF_ELSE = 1 };

/* One statement of a tree. The statements of a document are in one array in
 * file order, each parent before its children, so that a statement's
 * children follow it. */
struct minicc_statement {
    uint32_t type;                /* enum minicc_statement_type */
    int32_t parent;               /* index of the enclosing statement, or -1 */
    struct minicc_place start;    /* its first token */
    struct minicc_place end;      /* just after its last token */
    struct minicc_place constant; /* the constant: return's value or if's condition */
    int32_t constant_end;         /* the offset just after the constant */
    int32_t statement_if;         /* an if's then-branch: an index, or -1 */
    int32_t statement_else;       /* an if's else-branch: an index, or -1 */
    int32_t else_offset;          /* the offset of an if's `else`, or -1 */
};

enum minicc_error_kind {
    MINICC_ERROR_EXPECTED_STATEMENT = 1, /* no `if` or `return` where a statement starts */
    MINICC_ERROR_EXPECTED_TOKEN = 2,     /* another token where `expected` must stand */
    MINICC_ERROR_NESTING = 3,            /* the `if` that opens one level too many */
    MINICC_ERROR_TREE_STORE = 4          /* a statement whose tree does not fit the store */
};

struct minicc_error {
    uint32_t kind;             /* enum minicc_error_kind */
    struct minicc_place place; /* where it is reported */
    int32_t found_end;         /* the offset just after the token found there */
    const char* expected;      /* "statement", a token type's name, or NULL for a limit */
    const char* found;         /* the name of the found token's type */
    const char* message;
    const char* note; /* help for a usual mistake, or NULL */
};

struct minicc_document {
    const struct minicc_statement* statements;
    size_t statement_count;
    const struct minicc_error* errors;
    size_t error_count;
};

/* The document of buf[0, size). Returns NULL only if memory runs out (or size
 * is above INT32_MAX); free it with minicc_document_free. buf needs not
 * outlive the call: the document keeps its own copy of the bytes. */
struct minicc_document* minicc_parse_document(const uint8_t* buf, size_t size);

/* The text of `minicc-parse --json -k --max-errors=0 -` for the same bytes,
 * NUL-terminated; it lives as long as the document. NULL if memory runs out. */
const char* minicc_document_json(struct minicc_document* document);

/* Frees the document and everything it owns; NULL is allowed. */
void minicc_document_free(struct minicc_document* document);

#ifdef __cplusplus
}
#endif

#endif
