#include "format_edits.h"

#include <stdlib.h>

#include "range_json.h"
#include "source_format.h"

// One edit over the bytes between the common start and the common end of the
// two texts, so that the client keeps its marks and cursor outside it.
static json one_edit(const text_document* document, position_encoding encoding,
                     const char* formatted, size_t length) {
    const std::string& text = document->text;
    size_t prefix = 0;
    while (prefix < text.size() && prefix < length && text[prefix] == formatted[prefix]) prefix++;
    size_t suffix = 0;
    while (suffix < text.size() - prefix && suffix < length - prefix &&
           text[text.size() - 1 - suffix] == formatted[length - 1 - suffix]) {
        suffix++;
    }
    // Cut between characters: a UTF-8 continuation byte goes with the
    // bytes before it.
    while (prefix > 0 && ((uint8_t)text[prefix] & 0xc0) == 0x80) prefix--;
    while (suffix > 0 && ((uint8_t)text[text.size() - suffix] & 0xc0) == 0x80) suffix--;
    json edits = json::array();
    if (prefix == text.size() && prefix == length) return edits;
    text_view view = text_document_view(document, encoding);
    std::string replacement(formatted + prefix, length - prefix - suffix);
    edits.push_back(
        json{{"range", range_json(&view, prefix, text.size() - suffix)}, {"newText", replacement}});
    return edits;
}

bool format_edits(const text_document* document, position_encoding encoding, json* edits,
                  std::string* problem) {
    const minicc_document* parsed = document->parsed;
    if (!parsed) {
        *problem = "out of memory";
        return false;
    }
    if (parsed->error_count > 0) {
        *problem = parsed->errors[0].message;
        return false;
    }
    formatted_source formatted;
    format_source((const uint8_t*)document->text.data(), document->text.size(), &formatted);
    if (formatted.status != FORMAT_DONE) {
        *problem =
            formatted.status == FORMAT_HAS_ERRORS ? formatted.error_message : "out of memory";
        return false;
    }
    *edits = one_edit(document, encoding, formatted.text, formatted.length);
    free(formatted.text);
    return true;
}
