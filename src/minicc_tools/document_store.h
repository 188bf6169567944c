// What a document holds behind its public record: the source, the records
// of its statements and errors, and the readings of read_statement that made
// them, kept so that a change re-reads only the statements it touches.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "document.h"
#include "error_message.h"

// One error's fix and related places, beside it.
struct error_extras {
    minicc_edit edits[max_fix_edits];
    minicc_related related[max_related_places];
    uint32_t edit_count;
    uint32_t related_count;
};

enum entry_kind : uint32_t {
    ENTRY_GOOD = 0,   // a good statement: its records, the first a tree's root
    ENTRY_ERROR = 1,  // one error
    ENTRY_END = 2,    // the end of the input, always the last entry
};

// One call of read_statement and the reader's state before it. The reading
// of an entry depends on its state, on the byte just before position and on
// the bytes [position, reach). Its line is not kept (a document has millions
// of entries): the records' places give it (store_line_at).
struct read_entry {
    int32_t position;  // the first token's offset
    // One past the last byte the reading looked at, as the largest of this
    // entry's and those before it, so that the entries' reaches ascend.
    int32_t reach;
    uint32_t kind : 2;  // entry_kind
    uint32_t else_may_follow : 1;
    uint32_t after_statement : 1;
    uint32_t open_ifs : 28;
};

// The statements, the entries and the errors are gap buffers: those before
// the gap sit at the start of their array as they are, those after it at the
// end, their places less the shift below (all of them follow every change
// since they moved there, so one shift serves them all) and the statements'
// indexes relative to their own (0 for none). A change moves the gap to
// itself, so typing costs the distance from the last change, not the
// document's size, however many errors it has.
struct document_store {
    minicc_document document;  // first, so that a document's address is the store's
    const uint8_t* source;
    int size;
    bool borrowed;  // source is the caller's, not freed with the document
    bool trimmed;   // read whole and trimmed (store_trim): the arrays grow by little
    minicc_statement* statements;
    size_t statement_capacity;
    size_t statement_front;
    size_t statement_back;
    read_entry* entries;
    size_t entry_capacity;
    size_t entry_front;
    size_t entry_back;
    int32_t back_offset;  // what the places after the gap lack
    int32_t back_line;
    // In file order, one an error entry; each message is the error's own.
    minicc_error* errors;
    error_extras* extras;
    size_t error_capacity;
    size_t extras_capacity;
    size_t error_front;  // those of the entries before the gap
    size_t error_back;
    // Made on request, dropped by a change.
    char* json;
    minicc_token* tokens;
    size_t token_count;
    minicc_step* steps;
    size_t step_count;
};

// Doubles *capacity until count + 1 items fit.
bool store_grow(void** items, size_t* capacity, size_t count, size_t item_size);

// Frees what was made on request, which a change makes stale.
void store_drop_requested(document_store* store);

// The entry at index i of all of them, its places as they stand now.
read_entry store_entry(const document_store* store, size_t i);
size_t store_entry_count(const document_store* store);

// The index of the first entry whose reading looked at offset or past it.
size_t store_first_entry_reaching(const document_store* store, int32_t offset);

// Statement i of all of them as it stands now, its indexes absolute.
minicc_statement store_statement(const document_store* store, size_t i);

// Error i of all of them as it stands now, and its fix and related places
// in *extras where that is not null.
minicc_error store_error(const document_store* store, size_t i, error_extras* extras);

// The index of the first statement that starts after offset, found through
// the gap.
size_t store_statement_after(const document_store* store, int32_t offset);

// The index of the first error whose place is after offset.
size_t store_error_after(const document_store* store, int32_t offset);

// The line of offset, counted from the nearest record's place before or
// after it (a statement's start or an error's), of those at or before
// known_end, for which the records and the source agree: at a reading's
// start, that of the reading before it or the reading's own.
int32_t store_line_at(const document_store* store, int32_t offset, int32_t known_end);

// Moves the gap to just before entry i, with the statements and errors of
// the entries it passes.
void store_move_gap(document_store* store, size_t i);

// The public record's counts, and its arrays where the gap is at their end
// (null where it is not).
void store_publish(document_store* store);

// The gap at the end: every statement and error where the public record
// shows them.
void store_settle(document_store* store);

// Frees the errors' messages and arrays.
void store_free_errors(document_store* store);

// After a whole reading, which grew the arrays by doubling: room is left for
// a few records more than there are, and no more. The first change moves
// about half the records to the end of each array, where pages never touched
// would each cost a fault, and the pages the records leave stay in memory.
void store_trim(document_store* store);

// A store of nothing read yet, holding its own copy of buf[0, size); null
// if memory runs out or the source is over INT32_MAX bytes.
document_store* store_with_copy(const uint8_t* buf, size_t size);

// Makes room for one item more before the gap of a gap buffer, moving the
// items after it to the end of the grown array. The array doubles while the
// store is read whole (trimmed false); after that it grows by a 64th: the
// gap moves over all of it, and every page it passes stays in memory.
bool store_grow_gap(void** items, size_t* capacity, size_t front, size_t back, size_t item_size,
                    bool trimmed);
