// textDocument/codeAction: each error's fix as a quick fix, for the errors a
// request's range touches or its context names, and "fix all": every fix of
// the document applied in rounds, as `minicc-format --fix` applies them,
// without the layout.
#pragma once

#include <stddef.h>

#include <string>

#include "json_rpc.h"
#include "text_document.h"

// The title of a fix, e.g. "Replace 'retrun' with 'return'", "Insert ')'",
// "Delete ';'": its edits', joined by ", ".
std::string fix_title(const text_document* document, const minicc_edit* edits, size_t count);

// The CodeAction list for bytes [start, end] of the document; context is the
// request's CodeActionContext (its diagnostics and its only), or null.
json code_actions(const text_document* document, position_encoding encoding, size_t start,
                  size_t end, const json* context);
