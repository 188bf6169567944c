// The document's statements as an editor's outline and folds:
// textDocument/documentSymbol and textDocument/foldingRange.
#pragma once

#include "json_rpc.h"
#include "text_document.h"

// A DocumentSymbol for each good statement, the branches of an `if` nested
// in it, with the statement's range and its keyword as the selection range.
json document_symbols(const text_document* document, position_encoding encoding);

// A FoldingRange for each statement over more than one line.
json folding_ranges(const text_document* document, position_encoding encoding);
