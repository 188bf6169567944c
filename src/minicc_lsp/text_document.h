// A document the client has open: its text, its lines and its statements and
// errors, kept up to date through the client's changes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "document.h"
#include "text_position.h"

struct text_document {
    std::string uri;
    int32_t version;   // the client's, an integer of 32 bits as the protocol has it
    std::string text;  // the UTF-8 bytes of the client's text
    line_index lines;
    minicc_document* parsed;  // of text; null only if memory ran out
};

text_view text_document_view(const text_document* document, position_encoding encoding);

// Replaces bytes [start, end) of the text with replacement and indexes its
// lines again; the statements are left to text_document_parse.
void text_document_replace(text_document* document, size_t start, size_t end,
                           const std::string& replacement);

// Reads the statements and errors of the current text.
void text_document_parse(text_document* document);

void text_document_release(text_document* document);
