/*
 * Checks the formatter from two sides. Documents built by hand go to format_document, first whole
 * and then with one field broken at a time, so that a refusal can only come from that field. Plain
 * text goes to format_source, which gives either the formatted text or the place and wording of
 * the first error. Text from either call is freed here.
 */
#include "source_format.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

// "if (1) return 22", a document built by hand: the formatter follows the
// indices and places it is given, so each refusal below is one of them
// broken.
const char source[] = "if (1) return 22";

// The root, so its parent is -1. It spans bytes 0 to 16, the end being exclusive, and its constant
// "1" is at 4 and ends at 5.
minicc_statement if_statement() {
    return {MINICC_STATEMENT_IF_ELSE, -1, {0, 1, 1}, {16, 1, 17}, {4, 1, 5}, 5, 1, -1, -1};
}

// The child of statement 0. It starts at 7, and its constant "22" fills bytes 14 and 15, so
// constant and statement both end at 16.
minicc_statement return_statement() {
    return {MINICC_STATEMENT_RETURN, 0, {7, 1, 8}, {16, 1, 17}, {14, 1, 15}, 16, -1, -1, -1};
}

// Turns a refusal into a text that tests can compare like any other result. The terminator must
// stand just after the length, which doesn't count it.
std::string formatted(const minicc_document& doc, const char* text, size_t size) {
    char* out = nullptr;
    size_t length = 0;
    if (!format_document(&doc, (const uint8_t*)text, size, &out, &length)) return "(refused)";
    EXPECT_EQ(out[length], '\0');
    std::string result(out, length);
    free(out);
    return result;
}

TEST(SourceFormat, FollowsTheTree) {
    minicc_statement statements[] = {if_statement(), return_statement()};
    minicc_document doc = {statements, 2, nullptr, 0};
    EXPECT_EQ(formatted(doc, source, sizeof source - 1), "if (1)\n    return 22\n");
}

TEST(SourceFormat, NoStatementIsTheEmptyText) {
    minicc_document doc = {nullptr, 0, nullptr, 0};
    EXPECT_EQ(formatted(doc, "", 0), "");
    EXPECT_EQ(formatted(doc, " \n\n", 3), "");
}

// The same two statements format well without an error, so the one error alone causes the refusal.
TEST(SourceFormat, RefusesADocumentWithErrors) {
    minicc_error error = {
        MINICC_ERROR_EXPECTED_STATEMENT, {0, 1, 1}, 1, "statement", "TOKEN_SEMICOLON",
        "expected a statement",          nullptr};
    minicc_statement statements[] = {if_statement(), return_statement()};
    minicc_document doc = {statements, 2, &error, 1};
    EXPECT_EQ(formatted(doc, source, sizeof source - 1), "(refused)");
}

// A document that is not the buffer's, or not a tree in file order, would
// send the walk out of bounds: it is refused instead.
enum statement_field : uint32_t { PARENT, START, END, CONSTANT, CONSTANT_END, TYPE };

// Changes an offset but leaves its line and column as they were.
void set_field(minicc_statement* s, statement_field field, int32_t value) {
    switch (field) {
    case PARENT: s->parent = value; break;
    case START: s->start.offset = value; break;
    case END: s->end.offset = value; break;
    case CONSTANT: s->constant.offset = value; break;
    case CONSTANT_END: s->constant_end = value; break;
    case TYPE: s->type = (uint32_t)value; break;
    }
}

struct broken_case {
    const char* what;
    int statement;  // which of the two
    statement_field field;
    int32_t value;
};

// Each value just crosses a limit of the 16-byte source: an end of 17 is one past the buffer, a
// constant at 6 is one before its return at 7, and a constant end of 13 is one before its start at
// 14.
const broken_case broken_cases[] = {
    {"parent after its child", 0, PARENT, 1},
    {"parent of itself", 1, PARENT, 1},
    {"parent below -1", 1, PARENT, -2},
    {"end past the buffer", 0, END, 17},
    {"start after end", 1, START, 17},
    {"negative start", 0, START, -1},
    {"constant before its statement", 1, CONSTANT, 6},
    {"constant ends before it starts", 1, CONSTANT_END, 13},
    {"constant past its statement", 0, CONSTANT_END, 17},
    {"unknown type", 1, TYPE, 2},
};

TEST(SourceFormat, RefusesADocumentThatDoesNotFit) {
    for (const broken_case& c : broken_cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one broken field doesn't carry over into the next.
        minicc_statement statements[] = {if_statement(), return_statement()};
        set_field(&statements[c.statement], c.field, c.value);
        minicc_document doc = {statements, 2, nullptr, 0};
        EXPECT_EQ(formatted(doc, source, sizeof source - 1), "(refused)");
    }
}

// From a buffer: the text, or the first error of a source with errors.
TEST(SourceFormat, FormatsABuffer) {
    // The input mixes a CRLF break with no final newline; the output has plain newlines, one at
    // the end too, and joins "else" and "if" on one line.
    const char text[] = "if (1) return 2 else\r\n  if (3) return 4";
    formatted_source result;
    format_source((const uint8_t*)text, sizeof text - 1, &result);
    ASSERT_EQ(result.status, FORMAT_DONE);
    EXPECT_EQ(std::string(result.text, result.length),
              "if (1)\n    return 2\nelse if (3)\n    return 4\n");
    EXPECT_EQ(result.text[result.length], '\0');
    free(result.text);

    // Even an empty buffer gives a terminated text that has to be freed.
    format_source((const uint8_t*)"", 0, &result);
    ASSERT_EQ(result.status, FORMAT_DONE);
    EXPECT_EQ(result.length, 0u);
    EXPECT_EQ(result.text[0], '\0');
    free(result.text);
}

TEST(SourceFormat, GivesTheFirstErrorOfABuffer) {
    // Two errors: an identifier where a constant must be, twice.
    const char text[] = "return 1\nif (1) return x\nreturn y";
    formatted_source result;
    format_source((const uint8_t*)text, sizeof text - 1, &result);
    ASSERT_EQ(result.status, FORMAT_HAS_ERRORS);
    EXPECT_EQ(result.text, nullptr);
    EXPECT_EQ(result.error_count, 2u);
    // The first line takes 9 bytes with its newline and "x" is 14 bytes into the second, so its
    // offset is 23 and its column, counted from 1, is 15. The "y" only adds to the count.
    EXPECT_EQ(result.error_place.offset, 23);
    EXPECT_EQ(result.error_place.line, 2);
    EXPECT_EQ(result.error_place.column, 15);
    EXPECT_EQ(result.error_end, 24);
    EXPECT_STREQ(result.error_message, "expected a constant after 'return', found identifier 'x'");
    EXPECT_EQ(result.error_note, nullptr);

    // A note comes along where the error has one.
    const char misspelt[] = "retrun 1";
    format_source((const uint8_t*)misspelt, sizeof misspelt - 1, &result);
    ASSERT_EQ(result.status, FORMAT_HAS_ERRORS);
    ASSERT_NE(result.error_note, nullptr);
    EXPECT_STREQ(result.error_note, "did you mean 'return'?");
}

}  // namespace
