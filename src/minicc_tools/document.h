/* minicc's statements and every syntax error of a source, for programs.
 *
 * minicc_parse_document reads a buffer statement by statement, as
 * `minicc-parse -k` does: the trees of the good statements with their places,
 * and every error (a syntax error, the nesting limit, a tree too large for the
 * tree store) with its place, what was expected, what was found, a message
 * and, where one fits, a note. The reading goes on after an error by the same
 * rules as the commands'. A document has no error limit. minicc_format_source
 * and minicc_fix_source give the text `minicc-format` would write and the
 * source with every fix applied.
 *
 * No call ends the process or writes to any stream: a statement with an error
 * never reaches the library's parser, so no fatal check fails on any input,
 * and each call leaves the class arena empty for the next.
 *
 * Ownership: a document and a text are the caller's, freed once with
 * minicc_document_free and minicc_text_free; everything else a call returns
 * (arrays, records, strings) belongs to the document it came from and lives
 * until that document is freed. No call keeps a pointer to the caller's
 * buffer: it may be changed or freed as soon as the call returns.
 *
 * Threads: no two calls may run at the same time, on whatever documents:
 * the library's tree store (the class arena) is one per process. Programs
 * with threads make every call under one lock of their own, as the Python
 * binding does. What a call has returned may be read from any thread without
 * the lock, as long as its document is not freed meanwhile.
 *
 * Plain C: link minicc::tools (CMake) or the flags of `pkg-config minicc`,
 * or the shared library (minicc::minicc_shared, `pkg-config minicc-shared`).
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

/* One edit of an error's fix: the bytes [start, end) become text (an
 * insertion has start == end, a deletion an empty text). Applied alone, a
 * fix removes its error. */
struct minicc_edit {
    struct minicc_place start;
    struct minicc_place end;
    const char* text;
};

/* Another place an error concerns: the '(' a missing ')' would match, the
 * outermost 'if' of a chain nested too deep. */
struct minicc_related {
    struct minicc_place place;
    const char* message;
};

/* One token of the source, TOKEN_EOF last. */
struct minicc_token {
    uint32_t type; /* the library's token_type: 0 TOKEN_INVALID ... 13 TOKEN_SEMICOLON */
    struct minicc_place start;
    int32_t end; /* the offset just after it */
};

/* The steps of the reading, as `minicc-parse --trace -k` shows them. */
enum minicc_step_kind {
    MINICC_STEP_ENTER = 0,    /* a statement begins at the token */
    MINICC_STEP_LOOK = 1,     /* the token is lexed into the one-token look-ahead */
    MINICC_STEP_TAKE = 2,     /* the token is taken */
    MINICC_STEP_ELSE = 3,     /* the token, an else, is taken for the if at other */
    MINICC_STEP_NO_ELSE = 4,  /* the token is no else: the if at other ends */
    MINICC_STEP_LEAVE = 5,    /* a statement of statement_type from other ends at place */
    MINICC_STEP_ERROR = 6,    /* the syntax error `error` at the token */
    MINICC_STEP_SKIP = 7,     /* the token is passed over after an error */
    MINICC_STEP_RESUME = 8,   /* the reading goes on at the token, by rule */
    MINICC_STEP_LIMIT = 9,    /* the limit error `error` at the token */
    MINICC_STEP_CLOSE_IF = 10 /* the token, an else where a statement starts, closes an open if */
};

enum minicc_resume_rule {
    MINICC_RESUME_STATEMENT = 0, /* the first 'if' or 'return' at or after the error */
    MINICC_RESUME_LINE = 1,      /* the first token of a later line that may start a statement */
    MINICC_RESUME_COMMENT = 2,   /* the first token after the comment the error stood at */
    MINICC_RESUME_NESTING = 3,   /* the 'if' one level too deep, read anew */
    MINICC_RESUME_AFTER = 4,     /* just after a statement too large for the tree store */
    MINICC_RESUME_END = 5        /* the end of the input */
};

struct minicc_step {
    uint32_t kind;  /* enum minicc_step_kind */
    uint32_t depth; /* statements open around the step */
    uint32_t token_type;
    struct minicc_place place; /* the token's; for LEAVE the statement's end */
    int32_t token_end;
    struct minicc_place other; /* ELSE, NO_ELSE: the if; LEAVE: the statement's start */
    uint32_t statement_type;   /* LEAVE: enum minicc_statement_type */
    uint32_t rule;             /* RESUME: enum minicc_resume_rule */
    int32_t error;             /* ERROR, LIMIT: the index of the error; else -1 */
};

/* The document of buf[0, size) (buf may be NULL when size is 0). Returns
 * NULL only if memory runs out (or size is above INT32_MAX); free it with
 * minicc_document_free. The document keeps its own copy of the bytes. */
struct minicc_document* minicc_parse_document(const uint8_t* buf, size_t size);

/* The text of `minicc-parse --json -k --max-errors=0 -` for the same bytes,
 * NUL-terminated; it lives as long as the document. NULL if memory runs out. */
const char* minicc_document_json(struct minicc_document* document);

/* Error `error`'s fix: its edits and, in *count, how many (0 where no fix is
 * sure); related places likewise. NULL with *count 0 for an index out of
 * range. They live as long as the document. */
const struct minicc_edit* minicc_document_fix(const struct minicc_document* document, size_t error,
                                              size_t* count);
const struct minicc_related* minicc_document_related(const struct minicc_document* document,
                                                     size_t error, size_t* count);

/* Every token of the source, invalid ones included, up to TOKEN_EOF; made on
 * the first call and kept with the document. NULL if memory runs out. */
const struct minicc_token* minicc_document_tokens(struct minicc_document* document, size_t* count);

/* The steps of the reading, in order; made on the first call and kept with
 * the document. NULL if memory runs out. */
const struct minicc_step* minicc_document_steps(struct minicc_document* document, size_t* count);

/* Frees the document and everything it owns; NULL is allowed. */
void minicc_document_free(struct minicc_document* document);

/* What minicc_format_source and minicc_fix_source did. */
enum minicc_text_status {
    MINICC_TEXT_DONE = 0,        /* *text holds the result */
    MINICC_TEXT_HAS_ERRORS = 1,  /* the source has errors: see each function */
    MINICC_TEXT_NO_MEMORY = 2,   /* memory ran out, or size is above INT32_MAX */
    MINICC_TEXT_BAD_ARGUMENT = 3 /* text is NULL, or buf is NULL with a size */
};

/* buf[0, size) laid out as `minicc-format` writes it. MINICC_TEXT_DONE: *text
 * is the layout, NUL-terminated, and *length its bytes (empty for a source
 * with no statement). MINICC_TEXT_HAS_ERRORS: a source with any error has no
 * layout, and *text is NULL (minicc_parse_document gives the errors). Any
 * other status leaves *text NULL too. length may be NULL; buf may be NULL
 * when size is 0. Free *text with minicc_text_free. */
enum minicc_text_status minicc_format_source(const uint8_t* buf, size_t size, char** text,
                                             size_t* length);

/* buf[0, size) with every fix applied, as `minicc-format --fix` applies them
 * before the layout: the fixes of all errors at once, then the text read and
 * fixed again while a round applies any (a fix may bring the next error to
 * light). The text is not laid out. MINICC_TEXT_DONE: *text has no error
 * left (a source without errors comes back as it is). MINICC_TEXT_HAS_ERRORS:
 * *text is the source with every fix that could be applied, which still has
 * the errors no fix mends (minicc_parse_document of *text gives them, at
 * their places in *text). Otherwise *text is NULL. Arguments as for
 * minicc_format_source; free *text with minicc_text_free. */
enum minicc_text_status minicc_fix_source(const uint8_t* buf, size_t size, char** text,
                                          size_t* length);

/* Frees a text of minicc_format_source or minicc_fix_source; NULL is
 * allowed. */
void minicc_text_free(char* text);

#ifdef __cplusplus
}
#endif

#endif
