#include "code_actions.h"

#include <stdlib.h>
#include <string.h>

#include "diagnostics.h"
#include "format_edits.h"
#include "range_json.h"
#include "source_fix.h"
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

// Whether a CodeActionContext's only (absent: every kind) takes kind: a kind
// is taken by itself and by the kinds it is under ("source" takes
// "source.fixAll").
static bool kind_wanted(const json* context, const std::string& kind) {
    const json* only = json_member(context, "only");
    if (!only || !only->is_array()) return true;
    for (const json& k : *only) {
        std::string wanted;
        if (!json_string(&k, &wanted)) continue;
        if (kind == wanted || kind.compare(0, wanted.size() + 1, wanted + ".") == 0) return true;
    }
    return false;
}

// Whether the context's diagnostics hold d: the same range and message.
static bool named_in_context(const json* context, const json& d) {
    const json* list = json_member(context, "diagnostics");
    if (!list || !list->is_array()) return false;
    for (const json& c : *list) {
        const json* range = json_member(&c, "range");
        const json* message = json_member(&c, "message");
        if (range && message && *range == d["range"] && *message == d["message"]) return true;
    }
    return false;
}

static json workspace_edit(const std::string& uri, json edits) {
    json changes = json::object();
    changes[uri] = std::move(edits);
    return json{{"changes", std::move(changes)}};
}

static void add_quick_fixes(const text_document* document, const text_view* text, size_t start,
                            size_t end, const json* context, json* actions) {
    const minicc_document* parsed = document->parsed;
    for (size_t i = 0; i < parsed->error_count && i < diagnostics_limit; i++) {
        size_t count = 0;
        const minicc_edit* fix = minicc_document_fix(parsed, i, &count);
        if (count == 0) continue;
        const minicc_error* e = &parsed->errors[i];
        bool touched = (size_t)e->place.offset <= end && start <= (size_t)e->found_end;
        if (!touched && !json_member(context, "diagnostics")) continue;
        json d = error_diagnostic(document, text, i);
        if (!touched && !named_in_context(context, d)) continue;
        json edits = json::array();
        for (size_t k = 0; k < count; k++) {
            edits.push_back(json{
                {"range", range_json(text, (size_t)fix[k].start.offset, (size_t)fix[k].end.offset)},
                {"newText", fix[k].text}});
        }
        json action = {{"title", fix_title(document, fix, count)},
                       {"kind", "quickfix"},
                       {"isPreferred", true}};
        action["diagnostics"] = json::array({std::move(d)});
        action["edit"] = workspace_edit(document->uri, std::move(edits));
        actions->push_back(std::move(action));
    }
}

// Fix all, where some fix changes the text.
static void add_fix_all(const text_document* document, position_encoding encoding, json* actions) {
    fixed_source fixed;
    fix_source((const uint8_t*)document->text.data(), document->text.size(), &fixed);
    if (fixed.status == FIX_NO_MEMORY) return;
    json edits =
        replacement_edits(document, encoding, 0, document->text.size(), fixed.text, fixed.length);
    free(fixed.text);
    if (edits.empty()) return;
    json action = {{"title", "Fix all: apply every fix in the file"}, {"kind", "source.fixAll"}};
    action["edit"] = workspace_edit(document->uri, std::move(edits));
    actions->push_back(std::move(action));
}

json code_actions(const text_document* document, position_encoding encoding, size_t start,
                  size_t end, const json* context) {
    json actions = json::array();
    if (!document->parsed || document->parsed->error_count == 0) return actions;
    text_view text = text_document_view(document, encoding);
    if (kind_wanted(context, "quickfix")) {
        add_quick_fixes(document, &text, start, end, context, &actions);
    }
    if (kind_wanted(context, "source.fixAll")) add_fix_all(document, encoding, &actions);
    return actions;
}
