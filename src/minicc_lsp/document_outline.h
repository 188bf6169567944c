// The document's statements as an editor's outline and folds:
// textDocument/documentSymbol and textDocument/foldingRange.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "text_document.h"

// The symbol of a good statement: its bytes, its keyword's (the selection),
// a name of three parts (the text before the constant, the constant's bytes
// in the source, the text after it: "if (" "1" ") else", "return " "2" ""),
// its SymbolKind and the statements it holds, which are symbols too.
struct outline_symbol {
    byte_range bytes;
    byte_range keyword;
    char name_before[16];
    byte_range constant;
    char name_after[16];
    const char* detail;  // the statement's type name
    uint32_t kind;
    int32_t children[2];  // statement indices; -1 where there is none
};

// For statement index of a document that was read.
outline_symbol outline_symbol_of(const text_document* document, int32_t index);

// The bytes of statement index, which fold where they span lines.
inline byte_range fold_of(const minicc_document* parsed, size_t index) {
    const minicc_statement* s = &parsed->statements[index];
    return {(size_t)s->start.offset, (size_t)s->end.offset};
}
