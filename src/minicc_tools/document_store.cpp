/*
 * Keeps the statements, reading entries and errors of one source in gap buffers and moves the gap
 * between them. Lookups take an index over both sides and correct what lies after the gap by
 * back_offset and back_line, so a search need not know where the gap is. Moving the gap goes entry
 * by entry, and an entry's kind decides whether an error or a tree of statements goes with it,
 * which keeps the arrays split at the same entry. The public record shows an array only while
 * nothing of it lies after the gap, so store_publish has to follow whatever moves the gap or
 * reallocates.
 */
#include "document_store.h"

#include <stdlib.h>
#include <string.h>

// Grows by one step at most, from 0 to 64 or from 64 to 128, which is enough for callers that add
// one item at a time. On failure *items and *capacity stay as they were, since realloc leaves the
// old block alone.
bool store_grow(void** items, size_t* capacity, size_t count, size_t item_size) {
    if (count < *capacity) return true;
    size_t wanted = *capacity ? *capacity * 2 : 64;
    void* grown = realloc(*items, wanted * item_size);
    if (!grown) return false;
    *items = grown;
    *capacity = wanted;
    return true;
}

// Both sides together fill the array before it grows. If memory runs out, the buffer is unchanged
// and still usable.
bool store_grow_gap(void** items, size_t* capacity, size_t front, size_t back, size_t item_size,
                    bool trimmed) {
    size_t old_capacity = *capacity;
    if (front + back < old_capacity) return true;
    if (!trimmed) {
        // Passing the old capacity as the count makes store_grow see a full array, so it grows.
        if (!store_grow(items, capacity, old_capacity, item_size)) return false;
    } else {
        size_t wanted = old_capacity + old_capacity / 64 + 64;
        void* grown = realloc(*items, wanted * item_size);
        if (!grown) return false;
        *items = grown;
        *capacity = wanted;
    }
    auto* bytes = (uint8_t*)*items;
    // realloc kept the back items at the old end, but they are found by counting from the new one.
    // With 40 before and 24 after a full 64, growth to 128 takes slots 40 to 63 to 104 to 127.
    // Growth by a 64th can make the two ranges overlap, hence memmove.
    memmove(bytes + (*capacity - back) * item_size, bytes + (old_capacity - back) * item_size,
            back * item_size);
    return true;
}

// Reallocates a gap buffer with no items after its gap to hold its count
// items and a gap of a few more.
static void trim(void** items, size_t* capacity, size_t count, size_t item_size) {
    size_t wanted = count + 64;
    if (wanted >= *capacity) return;
    void* trimmed = realloc(*items, wanted * item_size);
    // Failing to shrink is no error: the larger array stays in use.
    if (!trimmed) return;
    *items = trimmed;
    *capacity = wanted;
}

// Only the front counts are passed, so the gap must be at the end: records behind it would be cut
// off. The arrays may move, so the public record is published again.
void store_trim(document_store* store) {
    trim((void**)&store->statements, &store->statement_capacity, store->statement_front,
         sizeof(minicc_statement));
    trim((void**)&store->entries, &store->entry_capacity, store->entry_front, sizeof(read_entry));
    trim((void**)&store->errors, &store->error_capacity, store->error_front, sizeof(minicc_error));
    trim((void**)&store->extras, &store->extras_capacity, store->error_front, sizeof(error_extras));
    store->trimmed = true;
    store_publish(store);
}

// The pointers are cleared as well, so that calling this again with nothing made in between frees
// nothing twice.
void store_drop_requested(document_store* store) {
    free(store->json);
    free(store->tokens);
    free(store->steps);
    store->json = nullptr;
    store->tokens = nullptr;
    store->token_count = 0;
    store->steps = nullptr;
    store->step_count = 0;
}

size_t store_entry_count(const document_store* store) {
    return store->entry_front + store->entry_back;
}

read_entry store_entry(const document_store* store, size_t i) {
    if (i < store->entry_front) return store->entries[i];
    // The back items end at the capacity: with capacity 100, 20 entries before the gap and 10
    // after, entry 22 is in slot 100 - 10 + 2 = 92.
    read_entry entry =
        store->entries[store->entry_capacity - store->entry_back + (i - store->entry_front)];
    entry.position += store->back_offset;
    entry.reach += store->back_offset;
    return entry;
}

// A binary search that relies on the reaches ascending. It gives the entry count if no reading
// went past offset.
size_t store_first_entry_reaching(const document_store* store, int32_t offset) {
    size_t low = 0, high = store_entry_count(store);
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (store_entry(store, middle).reach > offset) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

static void shift(minicc_place* place, int32_t offset, int32_t line) {
    place->offset += offset;
    place->line += line;
}

static minicc_error error_moved(minicc_error e, int32_t offset, int32_t line) {
    shift(&e.place, offset, line);
    e.found_end += offset;
    return e;
}

static error_extras extras_moved(error_extras x, int32_t offset, int32_t line) {
    for (uint32_t k = 0; k < x.edit_count; k++) {
        shift(&x.edits[k].start, offset, line);
        shift(&x.edits[k].end, offset, line);
    }
    for (uint32_t k = 0; k < x.related_count; k++) shift(&x.related[k].place, offset, line);
    return x;
}

minicc_error store_error(const document_store* store, size_t i, error_extras* extras) {
    if (i < store->error_front) {
        if (extras) *extras = store->extras[i];
        return store->errors[i];
    }
    size_t j = i - store->error_front;
    // The extras are counted from their own capacity, since the two arrays are reallocated
    // separately and may differ in size.
    if (extras) {
        *extras = extras_moved(store->extras[store->extras_capacity - store->error_back + j],
                               store->back_offset, store->back_line);
    }
    return error_moved(store->errors[store->error_capacity - store->error_back + j],
                       store->back_offset, store->back_line);
}

// A statement's places moved by (offset, line), and its indexes from absolute
// to relative to index (to_back) or back.
static minicc_statement statement_moved(minicc_statement s, int32_t index, int32_t offset,
                                        int32_t line, bool to_back) {
    shift(&s.start, offset, line);
    shift(&s.end, offset, line);
    shift(&s.constant, offset, line);
    s.constant_end += offset;
    if (s.else_offset >= 0) s.else_offset += offset;
    if (to_back) {
        // Links become distances, so statements added or removed before the gap leave those after
        // it valid. Record 10 with parent 7 stores 3; if it is later record 12, its parent reads
        // as 9. No record links to itself, which frees 0 to mean none.
        s.parent = s.parent < 0 ? 0 : index - s.parent;
        s.statement_if = s.statement_if < 0 ? 0 : s.statement_if - index;
        s.statement_else = s.statement_else < 0 ? 0 : s.statement_else - index;
    } else {
        s.parent = s.parent == 0 ? -1 : index - s.parent;
        s.statement_if = s.statement_if == 0 ? -1 : s.statement_if + index;
        s.statement_else = s.statement_else == 0 ? -1 : s.statement_else + index;
    }
    return s;
}

minicc_statement store_statement(const document_store* store, size_t i) {
    if (i < store->statement_front) return store->statements[i];
    minicc_statement s = store->statements[store->statement_capacity - store->statement_back +
                                           (i - store->statement_front)];
    return statement_moved(s, (int32_t)i, store->back_offset, store->back_line, false);
}

// Needs the statements in ascending order of start. One that starts exactly at offset counts as
// before it.
size_t store_statement_after(const document_store* store, int32_t offset) {
    size_t low = 0, high = store->statement_front + store->statement_back;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        int32_t start = store_statement(store, middle).start.offset;
        if (start > offset) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

size_t store_error_after(const document_store* store, int32_t offset) {
    size_t low = 0, high = store->error_front + store->error_back;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (store_error(store, middle, nullptr).place.offset > offset) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

int32_t store_line_at(const document_store* store, int32_t offset, int32_t known_end) {
    minicc_place before = {0, 1, 1};
    minicc_place after = {INT32_MAX, 0, 0};
    size_t statement = store_statement_after(store, offset);
    if (statement > 0) before = store_statement(store, statement - 1).start;
    if (statement < store->statement_front + store->statement_back) {
        after = store_statement(store, statement).start;
    }
    size_t error = store_error_after(store, offset);
    if (error > 0) {
        minicc_place place = store_error(store, error - 1, nullptr).place;
        if (place.offset > before.offset) before = place;
    }
    if (error < store->error_front + store->error_back) {
        minicc_place place = store_error(store, error, nullptr).place;
        if (place.offset < after.offset) after = place;
    }
    const uint8_t* buf = store->source;
    int32_t line = before.line;
    if (after.offset <= known_end && after.offset - offset < offset - before.offset) {
        line = after.line;
        for (int32_t i = offset; i < after.offset; i++) line -= buf[i] == '\n';
    } else {
        for (int32_t i = before.offset; i < offset; i++) line += buf[i] == '\n';
    }
    return line;
}

// The last error before the gap goes after it.
static void error_to_back(document_store* store) {
    size_t i = --store->error_front;
    store->error_back++;
    store->errors[store->error_capacity - store->error_back] =
        error_moved(store->errors[i], -store->back_offset, -store->back_line);
    store->extras[store->extras_capacity - store->error_back] =
        extras_moved(store->extras[i], -store->back_offset, -store->back_line);
}

// The first error after the gap comes before it.
static void error_to_front(document_store* store) {
    size_t i = store->error_front;
    error_extras extras;
    // Read before the counts change, while index i still means the first error after the gap.
    minicc_error error = store_error(store, i, &extras);
    store->errors[i] = error;
    store->extras[i] = extras;
    store->error_front++;
    store->error_back--;
}

// The last entry before the gap goes after it.
static void entry_to_back(document_store* store) {
    // Copied out first, because with an empty gap the slot read and the slot written are the same.
    read_entry entry = store->entries[--store->entry_front];
    entry.position -= store->back_offset;
    entry.reach -= store->back_offset;
    store->entry_back++;
    store->entries[store->entry_capacity - store->entry_back] = entry;
    if (entry.kind == ENTRY_ERROR) error_to_back(store);
    if (entry.kind != ENTRY_GOOD) return;
    // Its records: the last ones before the gap, back to its tree's root.
    for (;;) {
        // The root is the tree's first record, so walking backwards meets it last and the whole
        // tree changes sides together.
        int32_t index = (int32_t)--store->statement_front;
        minicc_statement s = store->statements[index];
        store->statement_back++;
        store->statements[store->statement_capacity - store->statement_back] =
            statement_moved(s, index, -store->back_offset, -store->back_line, true);
        if (s.parent < 0) return;
    }
}

// The first entry after the gap comes before it.
static void entry_to_front(document_store* store) {
    read_entry entry = store_entry(store, store->entry_front);
    store->entry_back--;
    store->entries[store->entry_front++] = entry;
    if (entry.kind == ENTRY_ERROR) error_to_front(store);
    if (entry.kind != ENTRY_GOOD) return;
    // Its records: the first ones after the gap, up to the next tree's root.
    minicc_statement* back_end = store->statements + store->statement_capacity;
    // After the gap a root's parent is 0, not -1, so the loop stops before the next record that
    // holds 0, or when none are left.
    do {
        int32_t index = (int32_t)store->statement_front;
        minicc_statement s = back_end[-(ptrdiff_t)store->statement_back--];
        store->statements[store->statement_front++] =
            statement_moved(s, index, store->back_offset, store->back_line, false);
    } while (store->statement_back > 0 && back_end[-(ptrdiff_t)store->statement_back].parent != 0);
}

// i may be at most the entry count. The cost is the number of entries passed, and the public
// record is left for the caller to publish.
void store_move_gap(document_store* store, size_t i) {
    while (store->entry_front > i) entry_to_back(store);
    while (store->entry_front < i) entry_to_front(store);
}

void store_publish(document_store* store) {
    minicc_document* document = &store->document;
    document->statement_count = store->statement_front + store->statement_back;
    document->statements = store->statement_back == 0 ? store->statements : nullptr;
    document->error_count = store->error_front + store->error_back;
    document->errors = store->error_back == 0 ? store->errors : nullptr;
}

void store_settle(document_store* store) {
    store_move_gap(store, store_entry_count(store));
    store_publish(store);
}

void store_free_errors(document_store* store) {
    // The two sides are walked separately because slots in the gap may still hold old copies of
    // moved errors, whose messages would be freed twice.
    for (size_t i = 0; i < store->error_front; i++) free((void*)store->errors[i].message);
    for (size_t i = store->error_capacity - store->error_back; i < store->error_capacity; i++) {
        free((void*)store->errors[i].message);
    }
    free(store->errors);
    free(store->extras);
    store->errors = nullptr;
    store->extras = nullptr;
    store->error_front = 0;
    store->error_back = 0;
    store->error_capacity = 0;
    store->extras_capacity = 0;
}

// calloc leaves the arrays null with capacity 0, from which store_grow starts, and borrowed false,
// as the copy belongs to the store. The size limit keeps offsets within int32_t.
document_store* store_with_copy(const uint8_t* buf, size_t size) {
    if (size > (size_t)INT32_MAX) return nullptr;
    auto* store = (document_store*)calloc(1, sizeof(document_store));
    if (!store) return nullptr;
    // One byte more, so that an empty source has a buffer too.
    auto* source = (uint8_t*)malloc(size + 1);
    if (!source) {
        free(store);
        return nullptr;
    }
    // memcpy may not be passed a null pointer even for no bytes: an empty
    // buffer is copied by no call at all, however it is passed.
    if (size > 0) memcpy(source, buf, size);
    store->source = source;
    store->size = (int)size;
    return store;
}
