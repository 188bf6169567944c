// A document the client has open: its text, its lines and its statements and
// errors, kept up to date through the client's changes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "document.h"
#include "document_edit.h"
#include "text_position.h"

struct text_document {
    std::string uri;
    int32_t version;   // the client's, an integer of 32 bits as the protocol has it
    std::string text;  // the UTF-8 bytes of the client's text
    line_index lines;
    minicc_document* parsed;  // of text, kept up to date; null only if memory ran out
};

text_view text_document_view(const text_document* document, position_encoding encoding);

// Replaces bytes [start, end) of the text with replacement, moves the line
// starts after them and reads again the statements the change touched.
void text_document_replace(text_document* document, size_t start, size_t end,
                           const std::string& replacement);

// Reads the statements and errors of the whole text (and again after memory
// ran out); parsed reads the text in place, so the text must not change but
// through text_document_replace.
void text_document_parse(text_document* document);

// Puts every statement of parsed where its record shows it: a change leaves
// them to be gathered by the first request that reads them.
void text_document_settle(text_document* document);

// Where a reading of the text before offset may begin, at the start of one
// of parsed's readings, so that what is looked up at offset costs the
// statement it is in, not the text before it; the text's start where parsed
// is null.
reading_resume text_document_resume(const text_document* document, size_t offset);

// The token at offset, as source_token_at finds it, lexed from the reading
// before it.
bool text_document_token_at(const text_document* document, size_t offset, token* found);

void text_document_release(text_document* document);
