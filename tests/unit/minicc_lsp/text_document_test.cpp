// An open document through the client's changes: after each one its lines
// are those of the text indexed afresh, and its statements and errors those
// of a full reading.
#include "text_document.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "document_difference.h"
#include "escaped_text.h"

namespace {

std::string lines_difference(const text_document* document) {
    line_index fresh;
    line_index_build(&fresh, (const uint8_t*)document->text.data(), document->text.size());
    if (fresh.starts == document->lines.starts) return "";
    std::string got, want;
    for (uint32_t s : document->lines.starts) got += std::to_string(s) + " ";
    for (uint32_t s : fresh.starts) want += std::to_string(s) + " ";
    return "line starts " + got + ", want " + want;
}

// Read through the gap as the change left it, and then, settled, in the
// public arrays; settle false leaves the gap where it is for the next change.
std::string parsed_difference(text_document* document, bool settle) {
    minicc_document* full =
        minicc_parse_document((const uint8_t*)document->text.data(), document->text.size());
    std::string difference = document_difference(document->parsed, full, true);
    if (difference.empty() && settle) {
        text_document_settle(document);
        difference = document_difference(document->parsed, full);
    }
    minicc_document_free(full);
    return difference;
}

// Line ends of every kind meet and part: a CR typed before a LF, a LF
// after a CR, a CR LF cut in two.
const char* const pieces[] = {"\n",     "\r",   "\r\n", "return 1",         " ",
                              "if (1)", "else", "x",    "\xf0\x9f\x98\x80", "\xc3\xa9",
                              "/*",     "*/"};

std::string random_piece(std::mt19937* random) {
    return pieces[std::uniform_int_distribution<size_t>(
        0, sizeof pieces / sizeof pieces[0] - 1)(*random)];
}

TEST(text_document, changes_keep_lines_and_statements_as_a_full_reading) {
    for (uint32_t seed = 1; seed <= 4; seed++) {
        std::mt19937 random(seed);
        text_document document = {"file:///t", 1, std::string(), {}, nullptr};
        std::string text;
        for (int i = 0; i < 200; i++) text += random_piece(&random);
        text_document_replace(&document, 0, 0, text);
        text_document_parse(&document);
        ASSERT_EQ(lines_difference(&document), "");
        for (int step = 0; step < 600; step++) {
            size_t size = document.text.size();
            size_t start = std::uniform_int_distribution<size_t>(0, size)(random);
            size_t end = start + std::uniform_int_distribution<size_t>(
                                     0, std::min<size_t>(size - start, 6))(random);
            std::string replacement;
            for (int k = std::uniform_int_distribution<int>(0, 2)(random); k > 0; k--) {
                replacement += random_piece(&random);
            }
            std::string before = document.text;
            text_document_replace(&document, start, end, replacement);
            std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) +
                                ": " + escaped(before) + " with [" + std::to_string(start) + ", " +
                                std::to_string(end) + ") replaced by " + escaped(replacement);
            ASSERT_EQ(lines_difference(&document), "") << where;
            ASSERT_EQ(parsed_difference(&document, step % 4 == 0), "") << where;
        }
        text_document_release(&document);
    }
}

}  // namespace
