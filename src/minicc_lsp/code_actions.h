// textDocument/codeAction: each error's fix as a quick fix, for the errors a
// request's range touches or its context names, and "fix all": every fix of
// the document applied in rounds, as `minicc-format --fix` applies them,
// without the layout.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "error_message.h"
#include "format_edits.h"
#include "source_fix.h"
#include "text_document.h"

// The title of a fix, e.g. "Replace 'retrun' with 'return'", "Insert ')'",
// "Delete ';'": its edits', joined by ", ".
std::string fix_title(const text_document* document, const minicc_edit* edits, size_t count);

// A diagnostic the client sends back in a request's context: its range as
// the client counts it, and its message.
struct named_diagnostic {
    text_position start;
    text_position end;
    std::string message;
};

// What a request asks for: the bytes [start, end] of its range, and its
// CodeActionContext's kinds (`only`) and diagnostics where it has them.
struct code_action_request {
    byte_range bytes;
    bool has_only;
    std::vector<std::string> only;
    bool has_diagnostics;
    std::vector<named_diagnostic> diagnostics;
};

struct quick_fix {
    size_t error;  // the index of the error it mends
    std::string title;
    minicc_edit edits[max_fix_edits];
    size_t edit_count;
};

// Fix all is offered where its first round applies a fix: each fix changes
// the text and none undoes another's, so the fixed text differs from the
// document. Its text is made as its answer is written (fix_all_into), so
// that it is not held beside the answer.
struct code_action_list {
    std::vector<quick_fix> fixes;
    bool fix_all;
    size_t fix_all_length;  // of the first round's text
    size_t fix_all_fixes;   // in the first round
};

// text is the document's view in the client's positions, to match the
// context's diagnostics with the errors' as they were published.
code_action_list code_actions(const text_document* document, const text_view* text,
                              const code_action_request* request);

// Fix all's text, as `minicc-format --fix` makes it (source_fix.h): the
// first round's text into into, where the list's fix_all_length bytes are
// given, and the rounds after it; the result's text is into unless a later
// round applied fixes.
fixed_source fix_all_into(const text_document* document, char* into);
