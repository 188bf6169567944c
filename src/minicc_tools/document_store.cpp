#include "document_store.h"

#include <stdlib.h>
#include <string.h>

bool store_grow(void** items, size_t* capacity, size_t count, size_t item_size) {
    if (count < *capacity) return true;
    size_t wanted = *capacity ? *capacity * 2 : 64;
    void* grown = realloc(*items, wanted * item_size);
    if (!grown) return false;
    *items = grown;
    *capacity = wanted;
    return true;
}

bool store_grow_gap(void** items, size_t* capacity, size_t front, size_t back, size_t item_size) {
    size_t old_capacity = *capacity;
    if (front + back < old_capacity) return true;
    if (!store_grow(items, capacity, old_capacity, item_size)) return false;
    auto* bytes = (uint8_t*)*items;
    memmove(bytes + (*capacity - back) * item_size, bytes + (old_capacity - back) * item_size,
            back * item_size);
    return true;
}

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
    read_entry entry =
        store->entries[store->entry_capacity - store->entry_back + (i - store->entry_front)];
    entry.position += store->back_offset;
    entry.line += store->back_line;
    entry.reach += store->back_offset;
    return entry;
}

static void shift(minicc_place* place, int32_t offset, int32_t line) {
    place->offset += offset;
    place->line += line;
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

// The last entry before the gap goes after it.
static void entry_to_back(document_store* store) {
    read_entry entry = store->entries[--store->entry_front];
    entry.position -= store->back_offset;
    entry.line -= store->back_line;
    entry.reach -= store->back_offset;
    store->entry_back++;
    store->entries[store->entry_capacity - store->entry_back] = entry;
    if (entry.kind == ENTRY_ERROR) store->error_front--;
    if (entry.kind != ENTRY_GOOD) return;
    // Its records: the last ones before the gap, back to its tree's root.
    for (;;) {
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
    if (entry.kind == ENTRY_ERROR) store->error_front++;
    if (entry.kind != ENTRY_GOOD) return;
    // Its records: the first ones after the gap, up to the next tree's root.
    minicc_statement* back_end = store->statements + store->statement_capacity;
    do {
        int32_t index = (int32_t)store->statement_front;
        minicc_statement s = back_end[-(ptrdiff_t)store->statement_back--];
        store->statements[store->statement_front++] =
            statement_moved(s, index, store->back_offset, store->back_line, false);
    } while (store->statement_back > 0 && back_end[-(ptrdiff_t)store->statement_back].parent != 0);
}

void store_move_gap(document_store* store, size_t i) {
    while (store->entry_front > i) entry_to_back(store);
    while (store->entry_front < i) entry_to_front(store);
}

void store_settle(document_store* store) {
    store_move_gap(store, store_entry_count(store));
    store->document.statements = store->statements;
}
