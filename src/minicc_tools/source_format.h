// The one layout of a source, for minicc-format and the language server's
// formatting: one statement a line, 4 blanks a level, `else` on its own line
// at its `if`'s level except `else if (C)`, one empty line kept where the
// source has one between two top-level statements, LF line ends.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "document.h"

// The formatted text of buf[0, size), whose document is doc, in a new
// malloc'd buffer that the caller frees: *length bytes, and a NUL after them.
// A document with no statement gives the empty text. Returns false, with
// nothing allocated, for a document with errors (it has no layout), one that
// is not buf's, or when memory runs out.
bool format_source(const minicc_document* doc, const uint8_t* buf, size_t size, char** text,
                   size_t* length);
