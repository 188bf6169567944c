/*
 * Keeps a document's text, line starts and parsed statements in step. A change edits the string
 * first, then the line index, then parsed, since the last two read the new bytes. If parsed cannot
 * follow the change it is freed and left null, and token lookups lex from the text's start until
 * text_document_parse builds it again.
 */
#include "text_document.h"

#include "document_edit.h"
#include "source_tokens.h"

text_view text_document_view(const text_document* document, position_encoding encoding) {
    return {(const uint8_t*)document->text.data(), document->text.size(), &document->lines,
            encoding};
}

void text_document_replace(text_document* document, size_t start, size_t end,
                           const std::string& replacement) {
    // An opened text gets a little room to grow, so that the first change
    // does not move it all to memory never touched.
    if (document->text.empty()) {
        // A text of 6400 bytes reserves 6400 + 100 + 4096 = 10596.
        document->text.reserve(replacement.size() + replacement.size() / 64 + 4096);
    }
    document->text.replace(start, end - start, replacement);
    const auto* buf = (const uint8_t*)document->text.data();
    size_t size = document->text.size();
    // Replacing bytes 10 to 14 with 6 bytes gives 16: what stood at 14 now stands there.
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

reading_resume text_document_resume(const text_document* document, size_t offset) {
    if (!document->parsed) return {{0, 1, 1}, 0, false, false};
    return document_resume_before(document->parsed, offset);
}

bool text_document_token_at(const text_document* document, size_t offset, token* found) {
    size_t from = (size_t)text_document_resume(document, offset).place.offset;
    return source_token_at((const uint8_t*)document->text.data(), document->text.size(), from,
                           offset, found);
}

void text_document_release(text_document* document) {
    minicc_document_free(document->parsed);
    // Null keeps a later change, settle or lookup from reading the freed document, and a later
    // parse from freeing it twice.
    document->parsed = nullptr;
}
