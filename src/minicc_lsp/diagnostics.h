// The params of textDocument/publishDiagnostics: every error of a document,
// up to diagnostics_limit of them and then one "too many errors". Each
// carries a code for its kind of error, the place of the installed page that
// explains the code, and the places related to it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "json_rpc.h"
#include "text_document.h"

constexpr size_t diagnostics_limit = 1000;

json diagnostics_params(const text_document* document, position_encoding encoding);

// The diagnostic of error index (below diagnostics_limit), as published.
json error_diagnostic(const text_document* document, const text_view* text, size_t index);

// The params that clear a closed document's diagnostics.
json diagnostics_cleared(const std::string& uri);

// The code of a kind of error (enum minicc_error_kind), e.g.
// "expected-token", and the file: URI of its part of the installed page.
const char* error_code(uint32_t kind);
std::string error_code_href(const char* code);
