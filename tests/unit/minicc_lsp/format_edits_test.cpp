// The formatting edit, built without holding the layout, is the one that
// replacement_edit makes from the whole layout: the same bytes replaced and
// the same text.
#include "format_edits.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>

#include "escaped_text.h"
#include "source_format.h"

namespace {

std::string shown(const text_edit& edit) {
    char range[64];
    snprintf(range, sizeof range, "[%zu, %zu) ", edit.bytes.start, edit.bytes.end);
    std::string text = escaped(std::string(edit.text, edit.length));
    return range + ("\"" + text + "\"");
}

// The whole document's formatting: refused (with its message), no edit, or
// its one edit.
std::string whole_edit(const std::string& text) {
    text_document document = {"file:///t", 1, text, {}, nullptr};
    text_document_parse(&document);
    format_result result = format_edits(&document);
    std::string got = result.refused ? "refused: " + result.refusal.message : "no edit";
    if (!result.refused && result.edit_count == 1) {
        std::string into(format_edit_capacity(&result), '\0');
        text_edit edit;
        got = format_edit_into(&document, &result, &into[0], &edit) ? shown(edit) : "no memory";
    }
    text_document_release(&document);
    return got;
}

// The edit that replacement_edit makes from format_source's layout, less its
// last line end if asked.
std::string edit_from_layout(const std::string& text, bool without_last_line_end) {
    formatted_source layout;
    format_source((const uint8_t*)text.data(), text.size(), &layout);
    if (layout.status != FORMAT_DONE) return "refused";
    size_t length = layout.length;
    if (without_last_line_end && length > 0) length--;
    text_document document = {"file:///t", 1, text, {}, nullptr};
    text_edit edit;
    bool changed = replacement_edit(&document, 0, text.size(), layout.text, length, &edit);
    std::string want = changed ? shown(edit) : "no edit";
    free(layout.text);
    return want;
}

std::string change_of(const std::string& text, bool without_last_line_end) {
    formatted_source formatted;
    source_change change;
    format_source_change((const uint8_t*)text.data(), text.size(), without_last_line_end,
                         &formatted, &change);
    if (formatted.status != FORMAT_DONE) return "refused";
    EXPECT_EQ(formatted.text[formatted.length], '\0');
    text_edit edit = {{change.start, change.end}, formatted.text, formatted.length};
    std::string got = change.start == change.end && formatted.length == 0 ? "no edit" : shown(edit);
    free(formatted.text);
    return got;
}

TEST(FormatEdits, OneEditOverWhatTheLayoutChanges) {
    const struct {
        const char* text;
        const char* edit;
    } cases[] = {
        {"if (1)\n    return 2\nelse\n    return 3\n", "no edit"},
        {"", "no edit"},
        // Blanks only: the layout is empty.
        {"  \n", "[0, 3) \"\""},
        // At the start, in the middle, at the end.
        {"  return 1\nreturn 2\n", "[0, 2) \"\""},
        {"return 1\nreturn    2\nreturn 3\n", "[16, 19) \"\""},
        {"return 1\nreturn 2   \n", "[17, 20) \"\""},
        // Only the last line end: missing, or CRLF.
        {"return 1", "[8, 8) \"\\x0a\""},
        {"return 1\nreturn 2\r\n", "[17, 18) \"\""},
        // A layout longer than the source: the common end stops at the
        // source's start of the difference, here after "if (1)".
        {"if (1) return 2\n", "[6, 6) \"\\x0a   \""},
        {"if(1)return 2", "[2, 13) \" (1)\\x0a    return 2\\x0a\""},
        {"return 1 return 1", "[8, 17) \"\\x0areturn 1\\x0a\""},
        // Equal runs between differences, copied from the source shifted
        // back by the layout's greater length.
        {"if (1) if (2) return 3 else return 5",
         "[6, 36) \"\\x0a    if (2)\\x0a        return 3\\x0a    else\\x0a        return 5\\x0a\""},
        // Shorter: blank lines cut to one, the layout a part of the source.
        {"return 1\n\n\n\nreturn 2\n", "[10, 12) \"\""},
        {"return 1\n\n", "[9, 10) \"\""},
        {"\nreturn 1\n", "[0, 1) \"\""},
        // Differences in several places: the equal bytes between them are
        // in the edit's text.
        {"return  1\nreturn 2\nreturn  3\n", "[7, 26) \"1\\x0areturn 2\\x0areturn\""},
        // Errors refuse it, a byte from 0x80 up among them.
        {"return x", "refused: expected a constant after 'return', found identifier 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        EXPECT_EQ(whole_edit(c.text), c.edit);
        EXPECT_EQ(change_of(c.text, false), edit_from_layout(c.text, false));
    }
    std::string high = whole_edit("return 1\n\xc3\xa9 return 2\n");
    EXPECT_EQ(high.rfind("refused: ", 0), 0u) << high;
}

// Generated sources, formatted and then lightly changed (blanks, line ends,
// statements moved together or apart): the edit is replacement_edit's over
// the whole layout, with and without its last line end.
TEST(FormatEdits, SameAsTheEditFromTheWholeLayout) {
    std::mt19937 random(20);
    auto pick = [&](int n) { return (int)(random() % (uint32_t)n); };
    const char* statements[] = {"return 1", "return 22", "if (1) return 2",
                                "if (3) return 4 else return 5",
                                "if (6) if (7) return 8 else if (9) return 0 else return 1"};
    const char* inserted[] = {" ", "\n", "\r\n", "\n\n", "    ", "\t"};
    int compared = 0;
    for (int round = 0; round < 3000; round++) {
        std::string source;
        int count = pick(8);
        for (int i = 0; i < count; i++) {
            source += statements[pick(5)];
            source += pick(4) == 0 ? "\n\n" : "\n";
        }
        formatted_source layout;
        format_source((const uint8_t*)source.data(), source.size(), &layout);
        ASSERT_EQ(layout.status, FORMAT_DONE);
        std::string text(layout.text, layout.length);
        free(layout.text);
        for (int changes = pick(4); changes > 0 && !text.empty(); changes--) {
            size_t at = (size_t)pick((int)text.size() + 1);
            switch (pick(3)) {
            case 0: text.insert(at, inserted[pick(6)]); break;
            case 1:
                if (at < text.size() && (text[at] == ' ' || text[at] == '\n')) text.erase(at, 1);
                break;
            case 2: text.insert(at, " return 3 "); break;
            }
        }
        for (bool without_last_line_end : {false, true}) {
            SCOPED_TRACE(escaped(text) + (without_last_line_end ? ", less its line end" : ""));
            std::string want = edit_from_layout(text, without_last_line_end);
            if (want != "refused") compared++;
            ASSERT_EQ(change_of(text, without_last_line_end), want);
        }
    }
    // Most of them read without an error.
    EXPECT_GT(compared, 3000);
}

}  // namespace
