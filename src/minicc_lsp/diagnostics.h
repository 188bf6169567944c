// The diagnostics of textDocument/publishDiagnostics: every error of a
// document, up to diagnostics_limit of them and then one "too many errors".
// Each carries a code for its kind of error, the place of the installed page
// that explains the code, and the places related to it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "document_edit.h"
#include "text_document.h"

constexpr size_t diagnostics_limit = 1000;

// One diagnostic as published: an error's, the one that ends a long list,
// or the one that says the text could not be read.
struct diagnostic_record {
    byte_range bytes;
    const char* message;
    const char* note;     // shown after the message on a line of its own; or null
    const char* code;     // an error's; null for the other two
    size_t error;         // the error's index, where code is set
    error_extras extras;  // the error's fix and related places, where code is set
};

// How many diagnostics a document publishes.
size_t diagnostic_count(const text_document* document);

// Diagnostic index, below diagnostic_count, read through the document's gap:
// publishing costs the diagnostics, not the document's errors.
diagnostic_record diagnostic_of(const text_document* document, size_t index);

// The message an error's diagnostic shows: its message, and its note on a
// line of its own.
std::string diagnostic_message(const minicc_error* error);

// The bytes of the token a related place starts.
byte_range related_token(const text_document* document, const minicc_related* related);

// The code of a kind of error (enum minicc_error_kind), e.g.
// "expected-token", and the file: URI of its part of the installed page.
const char* error_code(uint32_t kind);
std::string error_code_href(const char* code);
