// A document kept up to date through changes to its text, as an editor
// makes them: a change reads again only the statements it touches, from the
// last reading before it whose bytes it changed, and stops at the first
// reading after it that starts in the same state as before, where the old
// readings go on as they were, their places shifted. The result is the
// document a full reading of the new text gives.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "document.h"
#include "document_store.h"
#include "statement_reader.h"

// A document over buf[0, size), which the caller keeps alive and hands in
// again with each change: the document reads the text but neither copies nor
// frees it. NULL if memory runs out (or size is above INT32_MAX); free it
// with minicc_document_free.
minicc_document* document_open(const uint8_t* buf, size_t size);

// After the caller replaced the bytes [start, old_end) of the text with
// new_end - start others, making buf[0, size): reads again what the change
// touched. false if memory ran out or the text grew past INT32_MAX: the
// document is then unusable, to be freed.
bool document_change(minicc_document* document, const uint8_t* buf, size_t size, size_t start,
                     size_t old_end, size_t new_end);

// After a change the statements and errors stand on either side of a gap:
// document->statements and document->errors are null, and the fixes and
// related places of minicc_document_fix and minicc_document_related stale,
// until this puts them all in place (the counts are always right).
void document_settle(minicc_document* document);

// Statement i and error i (with its fix and related places in *extras where
// that is not null) as they stand now, read through the gap: for callers
// that look at a few of them after a change, without settling.
minicc_statement document_statement(const minicc_document* document, size_t i);
minicc_error document_error(const minicc_document* document, size_t i, error_extras* extras);

// The index of the first statement that starts after offset (the count if
// none does).
size_t document_statement_after(const minicc_document* document, int32_t offset);

// Where a reading of the text's bytes before end may begin and read as one
// from the text's start: the start of the last of the document's readings
// whose bytes all lie before end (so that place.offset < end), or else the
// text's start. The tokens lexed from there are the text's.
struct reading_resume {
    minicc_place place;  // of the first token read
    uint32_t open_ifs;
    bool else_may_follow;
    bool after_statement;
};
reading_resume document_resume_before(const minicc_document* document, size_t end);

// A reader of buf[0, size) in the state of resume, at its place.
statement_reader statement_reader_resumed(const uint8_t* buf, int size,
                                          const reading_resume* resume);

// The document of a stretch of a source: buf[0, size) read from resume's
// place (its offset and line) in the reader's state of resume, as a reading
// of a longer text would go on there, up to the first reading that would
// start at or after stop; the readings' entries (document_store.h) end with
// an ENTRY_END that holds the reader's state there. NULL if memory runs
// out; free it with minicc_document_free.
minicc_document* document_read_span(const uint8_t* buf, size_t size, const reading_resume* resume,
                                    int32_t stop);

// Reads the whole of an empty store's source, and trims its arrays.
bool store_read_all(document_store* store);
