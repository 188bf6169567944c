#include "code_actions.h"

#include <string.h>

#include "diagnostics.h"
#include "document_edit.h"
#include "text_escape.h"

// Text between quotes in a title, made safe to show: a token of the source
// may hold any byte.
static std::string quoted(const char* start, const char* end) {
    char escaped[128];
    escape_into((const uint8_t*)start, (const uint8_t*)end, escaped, sizeof escaped);
    return std::string("'") + escaped + "'";
}

static bool blank_only(const char* text) {
    for (const char* p = text; *p; p++) {
        if (*p != ' ') return false;
    }
    return true;
}

std::string fix_title(const text_document* document, const minicc_edit* edits, size_t count) {
    std::string title;
    for (size_t i = 0; i < count; i++) {
        const minicc_edit* e = &edits[i];
        const char* old_start = document->text.data() + e->start.offset;
        const char* old_end = document->text.data() + e->end.offset;
        const char* text = e->text;
        std::string part;
        if (old_start == old_end) {
            part = "Insert " + quoted(text, text + strlen(text));
        } else if (blank_only(text)) {
            // A blank that keeps two words apart is no text of its own.
            part = "Delete " + quoted(old_start, old_end);
        } else {
            part = "Replace " + quoted(old_start, old_end) + " with " +
                   quoted(text, text + strlen(text));
        }
        if (!title.empty()) {
            title += ", ";
            part[0] = (char)(part[0] - 'A' + 'a');
        }
        title += part;
    }
    return title;
}

// Whether the request's only (absent: every kind) takes kind: a kind is
// taken by itself and by the kinds it is under ("source" takes
// "source.fixAll").
static bool kind_wanted(const code_action_request* request, const std::string& kind) {
    if (!request->has_only) return true;
    for (const std::string& wanted : request->only) {
        if (kind == wanted || kind.compare(0, wanted.size() + 1, wanted + ".") == 0) return true;
    }
    return false;
}

// Whether the request's diagnostics hold error index's as it was published:
// the same range and message.
static bool named_in_request(const text_view* text, const code_action_request* request,
                             const minicc_error* e) {
    text_position start = position_of_offset(text, (size_t)e->place.offset, SIDE_START);
    text_position end = position_of_offset(text, (size_t)e->found_end, SIDE_END);
    std::string message = diagnostic_message(e);
    for (const named_diagnostic& d : request->diagnostics) {
        if (d.start.line == start.line && d.start.character == start.character &&
            d.end.line == end.line && d.end.character == end.character && d.message == message) {
            return true;
        }
    }
    return false;
}

static void add_quick_fixes(const text_document* document, const text_view* text,
                            const code_action_request* request, code_action_list* list) {
    const minicc_document* parsed = document->parsed;
    // The errors as published, read through the gap.
    for (size_t i = 0; i < parsed->error_count && i < diagnostics_limit; i++) {
        error_extras extras;
        minicc_error e = document_error(parsed, i, &extras);
        size_t count = extras.edit_count;
        if (count == 0) continue;
        bool touched = (size_t)e.place.offset <= request->bytes.end &&
                       request->bytes.start <= (size_t)e.found_end;
        if (!touched && !(request->has_diagnostics && named_in_request(text, request, &e))) {
            continue;
        }
        quick_fix fix = {i, fix_title(document, extras.edits, count), {}, count};
        for (size_t k = 0; k < count; k++) fix.edits[k] = extras.edits[k];
        list->fixes.push_back(fix);
    }
}

// Fix all's first round's text as it comes: kept from into on, if into is
// not null, and counted.
struct round_output {
    char* into;
    size_t length;
};

static void put(round_output* out, const char* bytes, size_t n) {
    if (out->into && n) memcpy(out->into + out->length, bytes, n);
    out->length += n;
}

// The first round as a reading of the text makes it (source_fix.h), from
// the document's records of its errors instead of a reading: every error's
// fix at once, in file order, an edit that would overlap the one before it
// left for the next round. The fixes applied are counted.
static void first_fix_round(const text_document* document, round_output* out, size_t* fixes) {
    const char* text = document->text.data();
    const minicc_document* parsed = document->parsed;
    size_t copied = 0;  // text[0, copied) is in out
    *fixes = 0;
    for (size_t i = 0; i < parsed->error_count; i++) {
        error_extras extras;
        document_error(parsed, i, &extras);
        for (uint32_t k = 0; k < extras.edit_count; k++) {
            const minicc_edit* edit = &extras.edits[k];
            size_t start = (size_t)edit->start.offset;
            if (start < copied) continue;
            put(out, text + copied, start - copied);
            put(out, edit->text, strlen(edit->text));
            copied = (size_t)edit->end.offset;
            ++*fixes;
        }
    }
    put(out, text + copied, document->text.size() - copied);
}

code_action_list code_actions(const text_document* document, const text_view* text,
                              const code_action_request* request) {
    code_action_list list = {{}, false, 0, 0};
    if (!document->parsed || document->parsed->error_count == 0) return list;
    if (kind_wanted(request, "quickfix")) add_quick_fixes(document, text, request, &list);
    if (kind_wanted(request, "source.fixAll")) {
        round_output counted = {nullptr, 0};
        first_fix_round(document, &counted, &list.fix_all_fixes);
        list.fix_all_length = counted.length;
        list.fix_all = list.fix_all_fixes > 0;
    }
    return list;
}

fixed_source fix_all_into(const text_document* document, char* into) {
    round_output first = {into, 0};
    size_t fixes;
    first_fix_round(document, &first, &fixes);
    fixed_source fixed;
    fix_source_after_first_round(into, first.length, fixes, &fixed);
    return fixed;
}
