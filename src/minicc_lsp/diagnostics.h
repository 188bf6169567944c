// The params of textDocument/publishDiagnostics: every error of a document,
// up to diagnostics_limit of them and then one "too many errors".
#pragma once

#include <stddef.h>

#include "json_rpc.h"
#include "text_document.h"

constexpr size_t diagnostics_limit = 1000;

json diagnostics_params(const text_document* document, position_encoding encoding);

// The params that clear a closed document's diagnostics.
json diagnostics_cleared(const std::string& uri);
