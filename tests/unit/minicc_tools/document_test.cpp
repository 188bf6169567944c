// The document for programs: statements with their places, every error with
// its note, the JSON the command writes, and nothing left behind.
#include "document.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "allocation_fault.h"
#include "escaped_text.h"
#include "lexer.h"
#include "malloc.h"
#include "memory_limit.h"
#include "parser.h"
#include "statement_reader.h"
#include "stderr_capture.h"

namespace {

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

minicc_document* parse(const std::string& text) {
    return minicc_parse_document((const uint8_t*)text.data(), text.size());
}

void expect_place(const minicc_place& place, int offset, int line, int column) {
    EXPECT_EQ(place.offset, offset);
    EXPECT_EQ(place.line, line);
    EXPECT_EQ(place.column, column);
}

// Statements in file order, each parent before its children, with the places
// of their first token, their end, their constant and their else.
TEST(Document, StatementsWithTheirPlaces) {
    const std::string text = "if (1) return 2 else return 3\nreturn x\n  if (4) return 5";
    minicc_document* doc = parse(text);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->statement_count, 5u);
    const minicc_statement* s = doc->statements;

    EXPECT_EQ(s[0].type, (uint32_t)MINICC_STATEMENT_IF_ELSE);
    EXPECT_EQ(s[0].parent, -1);
    expect_place(s[0].start, 0, 1, 1);
    expect_place(s[0].end, 29, 1, 30);
    expect_place(s[0].constant, 4, 1, 5);
    EXPECT_EQ(s[0].constant_end, 5);
    EXPECT_EQ(s[0].statement_if, 1);
    EXPECT_EQ(s[0].statement_else, 2);
    EXPECT_EQ(s[0].else_offset, 16);

    const struct {
        int index;
        int parent;
        int start, start_column;
        int end, end_column;
        int constant;
    } returns[] = {{1, 0, 7, 8, 15, 16, 14}, {2, 0, 21, 22, 29, 30, 28}};
    for (const auto& r : returns) {
        SCOPED_TRACE(r.index);
        const minicc_statement& statement = s[r.index];
        EXPECT_EQ(statement.type, (uint32_t)MINICC_STATEMENT_RETURN);
        EXPECT_EQ(statement.parent, r.parent);
        expect_place(statement.start, r.start, 1, r.start_column);
        expect_place(statement.end, r.end, 1, r.end_column);
        expect_place(statement.constant, r.constant, 1, r.constant + 1);
        EXPECT_EQ(statement.constant_end, r.constant + 1);
        EXPECT_EQ(statement.statement_if, -1);
        EXPECT_EQ(statement.statement_else, -1);
        EXPECT_EQ(statement.else_offset, -1);
    }

    // After the broken line: an if without else, on the third line.
    EXPECT_EQ(s[3].type, (uint32_t)MINICC_STATEMENT_IF_ELSE);
    EXPECT_EQ(s[3].parent, -1);
    expect_place(s[3].start, 41, 3, 3);
    expect_place(s[3].end, 56, 3, 18);
    expect_place(s[3].constant, 45, 3, 7);
    EXPECT_EQ(s[3].statement_if, 4);
    EXPECT_EQ(s[3].statement_else, -1);
    EXPECT_EQ(s[3].else_offset, -1);
    EXPECT_EQ(s[4].parent, 3);
    expect_place(s[4].start, 48, 3, 10);
    expect_place(s[4].end, 56, 3, 18);

    ASSERT_EQ(doc->error_count, 1u);
    const minicc_error& e = doc->errors[0];
    EXPECT_EQ(e.kind, (uint32_t)MINICC_ERROR_EXPECTED_TOKEN);
    expect_place(e.place, 37, 2, 8);
    EXPECT_EQ(e.found_end, 38);
    EXPECT_STREQ(e.expected, "TOKEN_CONSTANT");
    EXPECT_STREQ(e.found, "TOKEN_IDENTIFIER");
    EXPECT_STREQ(e.message, "expected a constant after 'return', found identifier 'x'");
    EXPECT_STREQ(e.note, "there are no variables; 'return' takes one constant, as in 'return 0'");
    minicc_document_free(doc);
}

// Every error of a file with the usual mistakes, in file order, with its note;
// the messages stay valid however many errors there are.
TEST(Document, EveryErrorWithItsNote) {
    const struct {
        const char* text;
        uint32_t kind;
        int offset;
        const char* expected;
        const char* found;
        const char* note;  // or null
        size_t errors;
    } cases[] = {
        {"retrun 1", MINICC_ERROR_EXPECTED_STATEMENT, 0, "statement", "TOKEN_IDENTIFIER",
         "did you mean 'return'?", 1},
        {"; return 1", MINICC_ERROR_EXPECTED_STATEMENT, 0, "statement", "TOKEN_SEMICOLON",
         "statements take no ';' in this language", 1},
        {"if (1) { return 2 }", MINICC_ERROR_EXPECTED_STATEMENT, 7, "statement", "TOKEN_LBRACE",
         "there are no blocks; an 'if' takes one statement", 2},
        {"return 0x10", MINICC_ERROR_EXPECTED_TOKEN, 7, "TOKEN_CONSTANT", "TOKEN_INVALID",
         "a constant is decimal digits only", 1},
        {"int x", MINICC_ERROR_EXPECTED_STATEMENT, 0, "statement", "TOKEN_INT",
         "there are no declarations; a statement starts with 'if' or 'return'", 1},
        {"if (1) return 2 esle return 3", MINICC_ERROR_EXPECTED_STATEMENT, 16, "statement",
         "TOKEN_IDENTIFIER", "did you mean 'else'?", 1},
        {"if (1 return 2", MINICC_ERROR_EXPECTED_TOKEN, 6, "TOKEN_RPAREN", "TOKEN_RETURN", nullptr,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        minicc_document* doc = parse(c.text);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->error_count, c.errors);
        const minicc_error& e = doc->errors[0];
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.place.offset, c.offset);
        EXPECT_STREQ(e.expected, c.expected);
        EXPECT_STREQ(e.found, c.found);
        if (c.note) {
            EXPECT_STREQ(e.note, c.note);
        } else {
            EXPECT_EQ(e.note, nullptr);
        }
        EXPECT_NE(e.message, nullptr);
        minicc_document_free(doc);
    }

    // Many errors: the store of messages grows and moves; each message is
    // still its own.
    std::string many;
    const int count = 5000;
    for (int i = 0; i < count; i++) many += "return v" + std::to_string(i) + "\n";
    minicc_document* doc = parse(many);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->error_count, (size_t)count);
    EXPECT_EQ(doc->statement_count, 0u);
    for (int i = 0; i < count; i += 997) {
        SCOPED_TRACE(i);
        std::string expected =
            "expected a constant after 'return', found identifier 'v" + std::to_string(i) + "'";
        EXPECT_STREQ(doc->errors[i].message, expected.c_str());
        EXPECT_EQ(doc->errors[i].place.line, i + 1);
        EXPECT_EQ(doc->errors[i].place.column, 8);
    }
    minicc_document_free(doc);
}

std::string full_tree(int depth) {
    if (depth == 0) return "return 1";
    std::string branch = full_tree(depth - 1);
    return "if (1) " + branch + " else " + branch;
}

// The limits are errors of the document too, with no token expected, and
// the reading goes on after them; no check fails, so nothing is written.
TEST(Document, LimitsAreErrorsAndNothingIsWritten) {
    std::string deep;
    for (int i = 0; i <= max_if_nesting; i++) deep += "if (1) ";
    deep += "return 0";
    int depth = 1;
    while (((1u << depth) - 1) * tree_bytes_if() + (1u << depth) * tree_bytes_return() <=
           class_arena.size) {
        depth++;
    }
    std::string big = full_tree(depth) + "\nreturn 9";
    const struct {
        const std::string* text;
        uint32_t kind;
        int offset;
        size_t statements;
    } cases[] = {
        {&deep, MINICC_ERROR_NESTING, 7 * max_if_nesting, 2},  // the if and its return
        {&big, MINICC_ERROR_TREE_STORE, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        minicc_document* doc = nullptr;
        std::string written = stderr_of([&] {
            doc = parse(*c.text);
            if (doc) minicc_document_json(doc);
            fflush(stdout);
        });
        EXPECT_EQ(written, "");
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->error_count, 1u);
        EXPECT_EQ(doc->errors[0].kind, c.kind);
        EXPECT_EQ(doc->errors[0].place.offset, c.offset);
        EXPECT_EQ(doc->errors[0].expected, nullptr);
        EXPECT_EQ(doc->statement_count, c.statements);
        // Nothing of the document stays in the tree store.
        EXPECT_EQ(class_arena.ix, 0u);
        minicc_document_free(doc);
    }
}

// The document's JSON is what `minicc-parse --json -k` writes for the same
// bytes (the golden file of the command's test), but for the file's name;
// asked twice, it is the same text.
TEST(Document, JsonIsTheCommandsDocument) {
    std::string source = file_text(MINICC_TEST_INPUTS "/keep_going.c");
    std::string golden = file_text(MINICC_TEST_INPUTS "/keep_going.json");
    ASSERT_FALSE(source.empty());
    const std::string named = "{\"file\": \"keep_going.c\"";
    ASSERT_EQ(golden.compare(0, named.size(), named), 0);
    golden.replace(0, named.size(), "{\"file\": \"<stdin>\"");
    minicc_document* doc = parse(source);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->error_count, 8u);
    const char* json = minicc_document_json(doc);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(std::string(json), golden);
    EXPECT_EQ(minicc_document_json(doc), json);
    minicc_document_free(doc);
}

// Each error's fix and related places, as the JSON has them; an index out
// of range has none.
TEST(Document, FixesAndRelatedPlaces) {
    minicc_document* doc = parse("retrun 1\nif (1 return 2\n{");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->error_count, 3u);
    size_t count = 9;
    const minicc_edit* fix = minicc_document_fix(doc, 0, &count);
    ASSERT_EQ(count, 1u);
    expect_place(fix[0].start, 0, 1, 1);
    expect_place(fix[0].end, 6, 1, 7);
    EXPECT_STREQ(fix[0].text, "return");
    minicc_document_related(doc, 0, &count);
    EXPECT_EQ(count, 0u);

    fix = minicc_document_fix(doc, 1, &count);
    ASSERT_EQ(count, 1u);
    expect_place(fix[0].start, 14, 2, 6);
    expect_place(fix[0].end, 14, 2, 6);
    EXPECT_STREQ(fix[0].text, ")");
    const minicc_related* related = minicc_document_related(doc, 1, &count);
    ASSERT_EQ(count, 1u);
    expect_place(related[0].place, 12, 2, 4);
    EXPECT_STREQ(related[0].message, "to match this '('");

    minicc_document_fix(doc, 2, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(minicc_document_fix(doc, 3, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(minicc_document_related(doc, 3, &count), nullptr);
    EXPECT_EQ(count, 0u);
    minicc_document_free(doc);
}

// Every token with its span, TOKEN_EOF last; asked again, the same array.
TEST(Document, TokensWithTheirSpans) {
    minicc_document* doc = parse("return 1\n 42x @");
    ASSERT_NE(doc, nullptr);
    size_t count = 0;
    const minicc_token* tokens = minicc_document_tokens(doc, &count);
    ASSERT_EQ(count, 6u);
    const struct {
        uint32_t type;
        int offset, line, column, end;
    } want[] = {{TOKEN_RETURN, 0, 1, 1, 6},    {TOKEN_CONSTANT, 7, 1, 8, 8},
                {TOKEN_INVALID, 10, 2, 2, 12}, {TOKEN_IDENTIFIER, 12, 2, 4, 13},
                {TOKEN_INVALID, 14, 2, 6, 15}, {TOKEN_EOF, 15, 2, 7, 15}};
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].type, want[i].type);
        expect_place(tokens[i].start, want[i].offset, want[i].line, want[i].column);
        EXPECT_EQ(tokens[i].end, want[i].end);
    }
    EXPECT_EQ(minicc_document_tokens(doc, &count), tokens);
    minicc_document_free(doc);
    doc = parse("");
    tokens = minicc_document_tokens(doc, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(tokens[0].type, (uint32_t)TOKEN_EOF);
    minicc_document_free(doc);
}

// The steps of the reading: a statement entered, its tokens looked at and
// taken, left with its span; an error numbered as the document's errors,
// the tokens passed over and where the reading resumed.
TEST(Document, StepsOfTheReading) {
    minicc_document* doc = parse("return 1 x\nreturn 2");
    ASSERT_NE(doc, nullptr);
    size_t count = 0;
    const minicc_step* steps = minicc_document_steps(doc, &count);
    ASSERT_NE(steps, nullptr);
    const struct {
        uint32_t kind;
        uint32_t depth;
        uint32_t token_type;
        int offset;
    } want[] = {
        {MINICC_STEP_LOOK, 0, TOKEN_RETURN, 0},      {MINICC_STEP_ENTER, 0, TOKEN_RETURN, 0},
        {MINICC_STEP_TAKE, 1, TOKEN_RETURN, 0},      {MINICC_STEP_LOOK, 1, TOKEN_CONSTANT, 7},
        {MINICC_STEP_TAKE, 1, TOKEN_CONSTANT, 7},    {MINICC_STEP_LEAVE, 0, TOKEN_CONSTANT, 8},
        {MINICC_STEP_LOOK, 0, TOKEN_IDENTIFIER, 9},  {MINICC_STEP_ENTER, 0, TOKEN_IDENTIFIER, 9},
        {MINICC_STEP_ERROR, 0, TOKEN_IDENTIFIER, 9}, {MINICC_STEP_SKIP, 0, TOKEN_IDENTIFIER, 9},
        {MINICC_STEP_RESUME, 0, TOKEN_RETURN, 11},   {MINICC_STEP_ENTER, 0, TOKEN_RETURN, 11},
        {MINICC_STEP_TAKE, 1, TOKEN_RETURN, 11},     {MINICC_STEP_LOOK, 1, TOKEN_CONSTANT, 18},
        {MINICC_STEP_TAKE, 1, TOKEN_CONSTANT, 18},   {MINICC_STEP_LEAVE, 0, TOKEN_CONSTANT, 19},
        {MINICC_STEP_LOOK, 0, TOKEN_EOF, 19},
    };
    ASSERT_EQ(count, sizeof want / sizeof want[0]);
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].kind, want[i].kind);
        EXPECT_EQ(steps[i].depth, want[i].depth);
        EXPECT_EQ(steps[i].token_type, want[i].token_type);
        EXPECT_EQ(steps[i].place.offset, want[i].offset);
        EXPECT_EQ(steps[i].error, steps[i].kind == MINICC_STEP_ERROR ? 0 : -1);
    }
    expect_place(steps[5].other, 0, 1, 1);
    EXPECT_EQ(steps[5].statement_type, (uint32_t)MINICC_STATEMENT_RETURN);
    expect_place(steps[5].place, 8, 1, 9);
    EXPECT_EQ(steps[10].rule, (uint32_t)MINICC_RESUME_STATEMENT);
    EXPECT_EQ(minicc_document_steps(doc, &count), steps);
    minicc_document_free(doc);
}

// Empty and blank sources, bytes that are no tokens, and a NUL: documents
// with nothing or only errors, each freed; so is no document at all.
TEST(Document, EdgesOfTheInput) {
    const std::string empty =
        "{\"file\": \"<stdin>\", \"statements\": [], \"error\": null, \"errors\": [], "
        "\"stopped\": false}\n";
    const std::string e_acute_error =
        "{\"offset\": 0, \"line\": 1, \"column\": 1, \"expected\": \"statement\", \"found\": "
        "\"TOKEN_INVALID\", \"message\": \"expected a statement ('if' or 'return'), found "
        "invalid token '\xc3\xa9' (U+00E9)\", \"note\": null, \"fix\": null, \"related\": []}";
    const struct {
        std::string text;
        size_t statements, errors;
        std::string json_start;
    } cases[] = {
        {"", 0, 0, empty},
        {" \n\t", 0, 0, empty},
        {std::string("return 1\0return 2", 17), 2, 1,
         "{\"file\": \"<stdin>\", \"statements\": [\n"},
        // One character of two invalid bytes is named whole.
        {"\xc3\xa9", 0, 1,
         "{\"file\": \"<stdin>\", \"statements\": [], \"error\": " + e_acute_error +
             ", \"errors\": [\n  " + e_acute_error + "\n], \"stopped\": false}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        minicc_document* doc = parse(c.text);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->statement_count, c.statements);
        EXPECT_EQ(doc->error_count, c.errors);
        const char* json = minicc_document_json(doc);
        ASSERT_NE(json, nullptr);
        EXPECT_EQ(std::string(json).substr(0, c.json_start.size()), c.json_start);
        minicc_document_free(doc);
    }
    minicc_document_free(nullptr);
    // An empty buffer is an empty document however it is passed, a null
    // pointer included: none of it is read.
    minicc_document* none = minicc_parse_document(nullptr, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->statement_count, 0u);
    EXPECT_EQ(none->error_count, 0u);
    const char* none_json = minicc_document_json(none);
    ASSERT_NE(none_json, nullptr);
    EXPECT_EQ(std::string(none_json), empty);
    minicc_document_free(none);
    // A size that the reader's offsets cannot hold is refused before the
    // buffer is read.
    uint8_t byte = 0;
    EXPECT_EQ(minicc_parse_document(&byte, (size_t)INT32_MAX + 1), nullptr);
}

std::string repeated(const char* unit, int count, const char* before = "") {
    std::string text = before;
    for (int i = 0; i < count; i++) text += unit;
    return text;
}

// Memory that runs out while a document grows gives no document, and the
// process goes on: whether it runs out for the copy of the source, the
// statements (at the top, in a then-branch or in an else-branch, which the
// sources below reach by the parity of the array's doublings), the errors or
// their messages. Each source is made, and the limit set, in the child.
// The children end with exit, so that the coverage counts are written.
TEST(DocumentDeathTest, MemoryRunningOutGivesNoDocument) {
    if (!address_space_is_limitable) GTEST_SKIP() << "the address space cannot be limited";
    const struct {
        const char* unit;
        int count;
        const char* before;
        size_t extra;  // bytes allowed beyond the source
    } cases[] = {
        {" ", 64 << 20, "", 1u << 20},
        {"return 1\n", 1 << 21, "", 32u << 20},
        {"return x\n", 1 << 21, "", 32u << 20},
        {"if (1) return 1\n", 1 << 20, "", 32u << 20},
        {"if (1) return 1\n", 1 << 20, "return 1 ", 32u << 20},
        {"if (1) return 1 else return 1\n", 1 << 20, "", 32u << 20},
        {"if (1) return 1 else return 1\n", 1 << 20, "return 1 ", 32u << 20},
        {"if (1) return 1 else return 1\n", 1 << 20, "return 1 return 1 ", 32u << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << c.unit << " x " << c.count);
        EXPECT_EXIT(
            {
                std::string source = repeated(c.unit, c.count, c.before);
                limit_address_space(c.extra);
                minicc_document* doc = parse(source);
                fprintf(stderr, "%s", doc ? "a document" : "no document");
                exit(0);
            },
            testing::ExitedWithCode(0), "^no document$");
    }
    EXPECT_EXIT(
        {
            // A text of about 100 MB, far more than the heap that earlier
            // tests left free inside the limit.
            minicc_document* doc = parse(repeated("return 1\n", 1 << 19));
            if (!doc) exit(2);
            limit_address_space(1u << 20);
            const char* json = minicc_document_json(doc);
            fprintf(stderr, "%s", json ? "a text" : "no text");
            minicc_document_free(doc);
            exit(0);
        },
        testing::ExitedWithCode(0), "^no text$");
}

// The parts made on request, and the fixes and related places kept with
// each error, when memory runs out: none of them, and the process goes on.
TEST(DocumentDeathTest, MemoryRunningOutForItsParts) {
    if (!address_space_is_limitable) GTEST_SKIP() << "the address space cannot be limited";
    // Many errors with a fix and a related place: their records grow past
    // the limit.
    EXPECT_EXIT(
        {
            std::string source = repeated("if (1 return 2\n", 1 << 20);
            limit_address_space(24u << 20);
            minicc_document* doc = parse(source);
            fprintf(stderr, "%s", doc ? "a document" : "no document");
            exit(0);
        },
        testing::ExitedWithCode(0), "^no document$");
    const struct {
        const char* what;
        size_t extra;
    } parts[] = {{"tokens", 1u << 20}, {"steps", 1u << 20}, {"json", 1u << 20}};
    for (const auto& part : parts) {
        SCOPED_TRACE(part.what);
        EXPECT_EXIT(
            {
                minicc_document* doc = parse(repeated("retrun 1;\n", 1 << 19));
                if (!doc) exit(2);
                limit_address_space(part.extra);
                size_t count = 1;
                const void* made =
                    part.what[0] == 't'   ? (const void*)minicc_document_tokens(doc, &count)
                    : part.what[0] == 's' ? (const void*)minicc_document_steps(doc, &count)
                                          : (const void*)minicc_document_json(doc);
                fprintf(stderr, "%s",
                        made                                ? "made"
                        : count == 0 || part.what[0] == 'j' ? "none"
                                                            : "?");
                exit(0);
            },
            testing::ExitedWithCode(0), "^none$");
    }
}

// The layout and the fixed text for programs: the text and its length as
// the tools make them, whatever bytes the source holds, and for a source
// with errors the layout refused and the fixed text given with the errors
// left (a fix that brings an error no fix mends to light included).
TEST(DocumentText, FormatAndFix) {
    const struct {
        bool fix;
        std::string source;
        minicc_text_status status;
        const char* text;  // null: no text
    } cases[] = {
        {false, "if (1) return 2 else return 3", MINICC_TEXT_DONE,
         "if (1)\n    return 2\nelse\n    return 3\n"},
        {false, "", MINICC_TEXT_DONE, ""},
        {false, "return x", MINICC_TEXT_HAS_ERRORS, nullptr},
        {false, std::string("return 1\0", 9), MINICC_TEXT_HAS_ERRORS, nullptr},
        {true, "retrun 1", MINICC_TEXT_DONE, "return 1"},
        {true, "if 1 return 2", MINICC_TEXT_DONE, "if (1) return 2"},
        {true, "return 1 ", MINICC_TEXT_DONE, "return 1 "},
        {true, "", MINICC_TEXT_DONE, ""},
        {true, "x return 1 retrun 2", MINICC_TEXT_HAS_ERRORS, "x return 1 return 2"},
        {true, "if 1) x", MINICC_TEXT_HAS_ERRORS, "if (1) x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fix ? "fix " : "format ") << escaped(c.source));
        char* text = (char*)"untouched";
        size_t length = 99;
        auto* call = c.fix ? minicc_fix_source : minicc_format_source;
        EXPECT_EQ(call((const uint8_t*)c.source.data(), c.source.size(), &text, &length), c.status);
        if (!c.text) {
            EXPECT_EQ(text, nullptr);
            EXPECT_EQ(length, 0u);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text, length), c.text);
        EXPECT_EQ(text[length], '\0');
        minicc_text_free(text);
    }
    // A NUL in the source stays in the fixed text, which its length covers.
    const std::string with_nul("retrun 1\0", 9);
    char* text = nullptr;
    size_t length = 0;
    EXPECT_EQ(minicc_fix_source((const uint8_t*)with_nul.data(), with_nul.size(), &text, &length),
              MINICC_TEXT_HAS_ERRORS);
    EXPECT_EQ(std::string(text, length), std::string("return 1\0", 9));
    minicc_text_free(text);
}

// No buffer for no bytes is an empty source; no buffer for some bytes, or
// nowhere to put the text, is refused; a size the reader's offsets cannot
// hold is refused before the buffer is read. The length may be left out.
TEST(DocumentText, ArgumentsAtTheirEdges) {
    for (auto* call : {minicc_format_source, minicc_fix_source}) {
        char* text = nullptr;
        size_t length = 99;
        EXPECT_EQ(call(nullptr, 0, &text, &length), MINICC_TEXT_DONE);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(length, 0u);
        EXPECT_STREQ(text, "");
        minicc_text_free(text);
        text = (char*)"untouched";
        EXPECT_EQ(call(nullptr, 5, &text, &length), MINICC_TEXT_BAD_ARGUMENT);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(length, 0u);
        const uint8_t byte = 'x';
        EXPECT_EQ(call(&byte, 1, nullptr, &length), MINICC_TEXT_BAD_ARGUMENT);
        text = (char*)"untouched";
        EXPECT_EQ(call(&byte, (size_t)INT32_MAX + 1, &text, &length), MINICC_TEXT_NO_MEMORY);
        EXPECT_EQ(text, nullptr);
        const char* source = "return 1";
        EXPECT_EQ(call((const uint8_t*)source, strlen(source), &text, nullptr), MINICC_TEXT_DONE);
        EXPECT_STRNE(text, nullptr);
        minicc_text_free(text);
    }
    minicc_text_free(nullptr);
}

// Memory that runs out while the text grows gives no text, and the process
// goes on.
TEST(DocumentTextDeathTest, MemoryRunningOutGivesNoText) {
    if (!address_space_is_limitable) GTEST_SKIP() << "the address space cannot be limited";
    for (auto* call : {minicc_format_source, minicc_fix_source}) {
        EXPECT_EXIT(
            {
                std::string source = repeated("retrun 1\n", 1 << 22);
                if (call == minicc_format_source) source = repeated("if (1) return 1\n", 1 << 21);
                limit_address_space(1u << 20);
                char* text = (char*)"untouched";
                size_t length = 99;
                minicc_text_status status =
                    call((const uint8_t*)source.data(), source.size(), &text, &length);
                fprintf(stderr, "%d %s %zu", (int)status, text ? "a text" : "no text", length);
                exit(0);
            },
            testing::ExitedWithCode(0), "^2 no text 0$");
    }
}

// Everything a document holds, in one text to compare.
std::string summary(const minicc_document* doc) {
    std::ostringstream text;
    for (size_t i = 0; i < doc->statement_count; i++) {
        const minicc_statement& s = doc->statements[i];
        text << "statement " << s.type << " " << s.parent << " " << s.start.offset << "-"
             << s.end.offset << " " << s.statement_if << " " << s.statement_else << "\n";
    }
    for (size_t i = 0; i < doc->error_count; i++) {
        const minicc_error& e = doc->errors[i];
        text << "error " << e.place.offset << " " << e.message << " / " << (e.note ? e.note : "")
             << "\n";
        size_t count = 0;
        const minicc_edit* edits = minicc_document_fix(doc, i, &count);
        for (size_t k = 0; k < count; k++) {
            text << "  fix " << edits[k].start.offset << "-" << edits[k].end.offset << " '"
                 << edits[k].text << "'\n";
        }
        const minicc_related* related = minicc_document_related(doc, i, &count);
        for (size_t k = 0; k < count; k++) {
            text << "  related " << related[k].place.offset << " " << related[k].message << "\n";
        }
    }
    return text.str();
}

// Statements nested both ways, and errors with a fix, with a related place
// and with neither: every array of the document has something in it.
const char* const every_part =
    "return 1\nif (1) if (2) return 3 else return 4\nif (1 return 2\nretrun 3\nreturn x\n";

// Memory that runs out at any one allocation of the document gives no
// document, and leaves nothing behind (the sanitizer's leak check); with
// none failing, the document is whole.
TEST(Document, EachAllocationFailingGivesNoDocument) {
    minicc_document* whole = parse(every_part);
    ASSERT_NE(whole, nullptr);
    std::string want = summary(whole);
    minicc_document_free(whole);
    ASSERT_NE(want.find("fix"), std::string::npos);
    ASSERT_NE(want.find("related"), std::string::npos);
    each_allocation_failing([&](long n) {
        fail_allocation(n);
        minicc_document* doc = parse(every_part);
        if (allocation_failed()) {
            EXPECT_EQ(doc, nullptr);
        } else {
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(summary(doc), want);
        }
        if (doc) minicc_document_free(doc);
    });
}

// The part as a text to compare, or "none" for a null part with a count of 0.
std::string part_of(minicc_document* doc, char part) {
    size_t count = 1;
    std::ostringstream text;
    if (part == 't') {
        const minicc_token* tokens = minicc_document_tokens(doc, &count);
        if (!tokens) return count == 0 ? "none" : "null with a count";
        for (size_t i = 0; i < count; i++)
            text << tokens[i].type << "@" << tokens[i].start.offset << " ";
    } else if (part == 's') {
        const minicc_step* steps = minicc_document_steps(doc, &count);
        if (!steps) return count == 0 ? "none" : "null with a count";
        for (size_t i = 0; i < count; i++)
            text << steps[i].kind << "@" << steps[i].place.offset << " ";
    } else {
        const char* json = minicc_document_json(doc);
        if (!json) return "none";
        text << json;
    }
    return text.str();
}

// The parts made on request: none, with a count of 0, when an allocation
// fails while one is made; the document is not touched, and the next
// request makes the part whole.
TEST(Document, EachAllocationFailingGivesNoPartAndTheNextRequestOne) {
    for (char part : {'t', 's', 'j'}) {
        SCOPED_TRACE(part);
        minicc_document* reference = parse(every_part);
        ASSERT_NE(reference, nullptr);
        std::string want = part_of(reference, part);
        std::string document = summary(reference);
        minicc_document_free(reference);
        each_allocation_failing([&](long n) {
            minicc_document* doc = parse(every_part);
            ASSERT_NE(doc, nullptr);
            fail_allocation(n);
            std::string made = part_of(doc, part);
            if (allocation_failed()) {
                EXPECT_EQ(made, "none");
                EXPECT_EQ(summary(doc), document);
                made = part_of(doc, part);
            }
            EXPECT_EQ(made, want);
            minicc_document_free(doc);
        });
    }
}

// A limit is an error of the steps too: the step that meets it has the
// error's index, as an error's step has.
TEST(Document, LimitStepsHaveTheirErrorsIndex) {
    std::string source = "retrun 1\n" + repeated("if (1) ", 1001) + "return 7\nretrun 2";
    minicc_document* doc = parse(source);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->error_count, 3u);
    size_t count = 0;
    const minicc_step* steps = minicc_document_steps(doc, &count);
    ASSERT_NE(steps, nullptr);
    std::string errors;
    for (size_t i = 0; i < count; i++) {
        if (steps[i].kind == MINICC_STEP_ERROR)
            errors += "error " + std::to_string(steps[i].error) + " ";
        if (steps[i].kind == MINICC_STEP_LIMIT)
            errors += "limit " + std::to_string(steps[i].error) + " ";
        if (steps[i].kind != MINICC_STEP_ERROR && steps[i].kind != MINICC_STEP_LIMIT) {
            EXPECT_EQ(steps[i].error, -1) << i;
        }
    }
    EXPECT_EQ(errors, "error 0 limit 1 error 2 ");
    minicc_document_free(doc);
}

// The JSON of a large document is written a large block at a time: memory
// that runs out for one gives no text.
TEST(Document, JsonOfALargeDocumentWithoutMemory) {
    std::string source = repeated("if (1) return 2 else return 3\n", 1000);
    minicc_document* doc = parse(source);
    ASSERT_NE(doc, nullptr);
    std::string want = minicc_document_json(doc);
    minicc_document_free(doc);
    ASSERT_GT(want.size(), 1u << 17);
    each_allocation_failing([&](long n) {
        minicc_document* doc = parse(source);
        ASSERT_NE(doc, nullptr);
        fail_allocation(n);
        const char* json = minicc_document_json(doc);
        if (allocation_failed()) {
            EXPECT_EQ(json, nullptr);
        } else {
            ASSERT_NE(json, nullptr);
            EXPECT_EQ(json, want);
        }
        minicc_document_free(doc);
    });
}

// The layout and the fixed text when any one allocation fails: no text, a
// length of 0 and the status that says so.
TEST(DocumentText, EachAllocationFailingGivesNoText) {
    const std::string statements = repeated("if (1) return 2 else return 3\n", 200);
    for (auto* call : {minicc_format_source, minicc_fix_source}) {
        // The fixes take two rounds here.
        const std::string source =
            call == minicc_fix_source ? "retrun 1;\n" + statements : statements;
        char* whole = nullptr;
        ASSERT_EQ(call((const uint8_t*)source.data(), source.size(), &whole, nullptr),
                  MINICC_TEXT_DONE);
        std::string want = whole;
        minicc_text_free(whole);
        each_allocation_failing([&](long n) {
            char* text = (char*)"untouched";
            size_t length = 99;
            fail_allocation(n);
            minicc_text_status status =
                call((const uint8_t*)source.data(), source.size(), &text, &length);
            if (allocation_failed()) {
                EXPECT_EQ(status, MINICC_TEXT_NO_MEMORY);
                EXPECT_EQ(text, nullptr);
                EXPECT_EQ(length, 0u);
            } else {
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(std::string(text, length), want);
            }
            minicc_text_free(text);
        });
    }
}

}  // namespace
