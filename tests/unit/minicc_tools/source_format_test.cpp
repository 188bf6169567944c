#include "source_format.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "malloc.h"

namespace {

std::string formatted(const char* text) {
    formatted_source result;
    format_source((const uint8_t*)text, strlen(text), &result);
    if (result.status != FORMAT_DONE) return "(refused)";
    EXPECT_EQ(result.text[result.length], '\0');
    std::string layout(result.text, result.length);
    free(result.text);
    return layout;
}

TEST(SourceFormat, FormatsABuffer) {
    EXPECT_EQ(formatted("if (1) return 2 else\r\n  if (3) return 4"),
              "if (1)\n    return 2\nelse if (3)\n    return 4\n");
    // The empty text still comes in a buffer of its own, with its NUL.
    formatted_source result;
    format_source((const uint8_t*)"", 0, &result);
    ASSERT_EQ(result.status, FORMAT_DONE);
    EXPECT_EQ(result.length, 0u);
    ASSERT_NE(result.text, nullptr);
    EXPECT_EQ(result.text[0], '\0');
    free(result.text);
}

// The bytes of the source are read only up to size: a constant at the very
// end is not read past, and a NUL inside is an invalid token, not an end.
TEST(SourceFormat, ReadsExactlySizeBytes) {
    const char text[] = "return 12345";
    formatted_source result;
    format_source((const uint8_t*)text, 9, &result);
    ASSERT_EQ(result.status, FORMAT_DONE);
    EXPECT_EQ(std::string(result.text, result.length), "return 12\n");
    free(result.text);

    const char with_nul[] = "return 1\0return 2";
    format_source((const uint8_t*)with_nul, sizeof with_nul - 1, &result);
    EXPECT_EQ(result.status, FORMAT_HAS_ERRORS);
    EXPECT_EQ(result.error_place.offset, 8);
}

TEST(SourceFormat, GivesTheFirstErrorOfABuffer) {
    // Two errors: an identifier where a constant must be, twice.
    const char text[] = "return 1\nif (1) return x\nreturn y";
    formatted_source result;
    format_source((const uint8_t*)text, sizeof text - 1, &result);
    ASSERT_EQ(result.status, FORMAT_HAS_ERRORS);
    EXPECT_EQ(result.text, nullptr);
    EXPECT_EQ(result.error_count, 2u);
    EXPECT_EQ(result.error_place.offset, 23);
    EXPECT_EQ(result.error_place.line, 2);
    EXPECT_EQ(result.error_place.column, 15);
    EXPECT_EQ(result.error_end, 24);
    EXPECT_STREQ(result.error_message, "expected a constant after 'return', found identifier 'x'");
    EXPECT_STREQ(result.error_note,
                 "there are no variables; 'return' takes one constant, as in 'return 0'");

    // A note comes along where the error has one.
    EXPECT_EQ(formatted("retrun 1"), "(refused)");
    const char misspelt[] = "retrun 1";
    format_source((const uint8_t*)misspelt, sizeof misspelt - 1, &result);
    ASSERT_EQ(result.status, FORMAT_HAS_ERRORS);
    ASSERT_NE(result.error_note, nullptr);
    EXPECT_STREQ(result.error_note, "did you mean 'return'?");
}

// The same first error as the document's, for each kind of error.
TEST(SourceFormat, FirstErrorIsTheDocuments) {
    std::string deep;
    for (int i = 0; i < 1001; i++) deep += "if (1) ";
    deep += "return 1";
    const std::string sources[] = {"return 1 ;", "if (1) return 2 else", "\xc3\xa9", deep};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source.substr(0, 40));
        formatted_source result;
        format_source((const uint8_t*)source.data(), source.size(), &result);
        minicc_document* doc = minicc_parse_document((const uint8_t*)source.data(), source.size());
        ASSERT_NE(doc, nullptr);
        ASSERT_GT(doc->error_count, 0u);
        ASSERT_EQ(result.status, FORMAT_HAS_ERRORS);
        EXPECT_EQ(result.error_count, doc->error_count);
        EXPECT_EQ(result.error_place.offset, doc->errors[0].place.offset);
        EXPECT_EQ(result.error_place.line, doc->errors[0].place.line);
        EXPECT_EQ(result.error_place.column, doc->errors[0].place.column);
        EXPECT_EQ(result.error_end, doc->errors[0].found_end);
        EXPECT_STREQ(result.error_message, doc->errors[0].message);
        EXPECT_EQ(result.error_note, doc->errors[0].note);
        minicc_document_free(doc);
    }
}

// The trees are built in the class arena one at a time and dropped: after a
// call the arena is empty, and a source of many statements fits however many
// there are.
TEST(SourceFormat, LeavesTheArenaEmpty) {
    std::string many;
    for (int i = 0; i < 200000; i++) many += "if (1) return 2 else return 3\n";
    formatted_source result;
    format_source((const uint8_t*)many.data(), many.size(), &result);
    ASSERT_EQ(result.status, FORMAT_DONE);
    EXPECT_EQ(result.length, 200000u * strlen("if (1)\n    return 2\nelse\n    return 3\n"));
    free(result.text);
    EXPECT_EQ(class_arena.ix, 0u);
}

}  // namespace
