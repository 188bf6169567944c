// textDocument/formatting and rangeFormatting: the edits that turn a document,
// or the statements a range touches, into the text minicc-format writes for
// them; and the one edit that turns a part of a document into another text.
#pragma once

#include <stddef.h>

#include <string>

#include "json_rpc.h"
#include "text_document.h"

// Why a document was not formatted: the first error in the way (its place
// and message), or memory that ran out (has_place false).
struct format_refusal {
    std::string message;
    bool has_place;
    minicc_place place;
};

// The TextEdit list into *edits (empty when the text is already formatted);
// false with *refusal set for a document that cannot be formatted (it has an
// error) or when memory runs out.
bool format_edits(const text_document* document, position_encoding encoding, json* edits,
                  format_refusal* refusal);

// The same for the top-level statements that bytes [start, end] touch: one
// edit from the first one's start to the last one's end, with their layout.
// An error among them, or in the range, refuses it.
bool range_format_edits(const text_document* document, position_encoding encoding, size_t start,
                        size_t end, json* edits, format_refusal* refusal);

// The edits that make bytes [start, end) of the document replacement: one
// edit over what differs between them, none if nothing does.
json replacement_edits(const text_document* document, position_encoding encoding, size_t start,
                       size_t end, const char* replacement, size_t length);
