#include "text_document.h"

#include "document_edit.h"

text_view text_document_view(const text_document* document, position_encoding encoding) {
    return {(const uint8_t*)document->text.data(), document->text.size(), &document->lines,
            encoding};
}

void text_document_replace(text_document* document, size_t start, size_t end,
                           const std::string& replacement) {
    document->text.replace(start, end - start, replacement);
    const auto* buf = (const uint8_t*)document->text.data();
    size_t size = document->text.size();
    size_t new_end = start + replacement.size();
    line_index_update(&document->lines, buf, size, start, end, new_end);
    if (document->parsed && !document_change(document->parsed, buf, size, start, end, new_end)) {
        text_document_release(document);
    }
}

void text_document_parse(text_document* document) {
    minicc_document_free(document->parsed);
    document->parsed = document_open((const uint8_t*)document->text.data(), document->text.size());
}

void text_document_settle(text_document* document) {
    if (document->parsed) document_settle(document->parsed);
}

void text_document_release(text_document* document) {
    minicc_document_free(document->parsed);
    document->parsed = nullptr;
}
