// textDocument/formatting and rangeFormatting: the edits that turn a document,
// or the statements a range touches, into the text minicc-format writes for
// them; and the one edit that turns a part of a document into another text.
#pragma once

#include <stddef.h>

#include <string>

#include "source_format.h"
#include "text_document.h"

// Why a document was not formatted: the first error in the way (its place
// and message), or memory that ran out (has_place false).
struct format_refusal {
    std::string message;
    bool has_place;
    minicc_place place;
};

// The bytes that become another text; the text is not NUL-terminated.
struct text_edit {
    byte_range bytes;
    const char* text;
    size_t length;
};

// A formatting's answer after the layout's first run: refused (refusal
// says why), or no edit where the text is formatted already, or one edit,
// which a second run lays out (format_edit_into), so that its text can be
// written where the answer needs it and is not held twice.
struct format_result {
    bool refused;
    format_refusal refusal;
    size_t edit_count;  // 0 or 1
    // The document's bytes laid out, and what the first run found of them.
    byte_range span;
    layout_difference difference;
};

// The whole document, as minicc-format lays it out; refused for a document
// with an error, or when memory runs out.
format_result format_edits(const text_document* document);

// The top-level statements that bytes [start, end] touch: one edit from the
// first one's start to the last one's end, with their layout. An error among
// them, or in the range, refuses it.
format_result range_format_edits(const text_document* document, size_t start, size_t end);

// The most bytes the edit's text may take.
size_t format_edit_capacity(const format_result* result);

// The one edit of a result that has one, its text written into into, where
// format_edit_capacity bytes are given; false if memory ran out.
bool format_edit_into(const text_document* document, const format_result* result, char* into,
                      text_edit* edit);

// The edit that makes bytes [start, end) of the document replacement: over
// what differs between them; false if nothing does.
bool replacement_edit(const text_document* document, size_t start, size_t end,
                      const char* replacement, size_t length, text_edit* edit);
