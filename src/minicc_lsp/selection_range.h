// textDocument/selectionRange: for each position, its token, then each
// statement around it, innermost first.
#pragma once

#include <stddef.h>

#include <vector>

#include "json_rpc.h"
#include "text_document.h"

json selection_ranges(const text_document* document, position_encoding encoding,
                      const std::vector<size_t>& offsets);
