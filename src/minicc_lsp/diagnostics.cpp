#include "diagnostics.h"

#include <string>

#include "range_json.h"

static json diagnostic(position_cursor* cursor, size_t start, size_t end, std::string message) {
    return json{{"range", range_json(cursor, start, end)},
                {"severity", 1},
                {"source", "minicc"},
                {"message", std::move(message)}};
}

json diagnostics_params(const text_document* document, position_encoding encoding) {
    text_view text = text_document_view(document, encoding);
    position_cursor cursor = position_cursor_start(&text);
    json list = json::array();
    const minicc_document* parsed = document->parsed;
    if (!parsed) {
        list.push_back(diagnostic(&cursor, 0, 0, "minicc-lsp ran out of memory reading this text"));
    } else {
        for (size_t i = 0; i < parsed->error_count; i++) {
            const minicc_error* e = &parsed->errors[i];
            size_t start = (size_t)e->place.offset, end = (size_t)e->found_end;
            if (i == diagnostics_limit) {
                // The editor shows the count; the message says why the list ends.
                list.push_back(diagnostic(&cursor, start, end, "too many errors"));
                break;
            }
            std::string message = e->message;
            if (e->note) message.append("\n").append(e->note);
            list.push_back(diagnostic(&cursor, start, end, std::move(message)));
        }
    }
    json params = {{"uri", document->uri}, {"version", document->version}};
    params["diagnostics"] = std::move(list);
    return params;
}

json diagnostics_cleared(const std::string& uri) {
    return json{{"uri", uri}, {"diagnostics", json::array()}};
}
