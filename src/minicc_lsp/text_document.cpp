#include "text_document.h"

text_view text_document_view(const text_document* document, position_encoding encoding) {
    return {(const uint8_t*)document->text.data(), document->text.size(), &document->lines,
            encoding};
}

void text_document_replace(text_document* document, size_t start, size_t end,
                           const std::string& replacement) {
    document->text.replace(start, end - start, replacement);
    line_index_build(&document->lines, (const uint8_t*)document->text.data(),
                     document->text.size());
}

void text_document_parse(text_document* document) {
    minicc_document_free(document->parsed);
    document->parsed =
        minicc_parse_document((const uint8_t*)document->text.data(), document->text.size());
}

void text_document_release(text_document* document) {
    minicc_document_free(document->parsed);
    document->parsed = nullptr;
}
