/*
 * Feeds short source texts to the parser and checks the trees it builds, where it leaves the
 * reader, how it lays records out in the arena and how it ends the process on bad input. A text
 * becomes a token_reader, the parse functions turn that into records in class_arena, and tree_text
 * flattens the records into a string to compare. The arena is shared state: the fixture resets it
 * before each test, and a tree must not be read after a later reset. Inputs that end the process
 * are parsed in a child process, whose exit code and stderr are matched.
 */
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "malloc.h"
#include "parser.h"
#include "stderr_capture.h"

namespace {

// The reader starts with nothing cached and the lexer at offset 0. It points into the caller's
// text instead of copying it, so a string passed through c_str() has to outlive the reader. The
// size leaves out the terminating NUL.
token_reader reader_over(const char* text) {
    return {false, {}, {(const uint8_t*)text, 0, (int)strlen(text)}};
}

// A constant as its digits; anything that is not a constant token lying in
// the source buffer shows up as a mark that no expected text contains.
std::string constant_text(const expression* expression, const lexer_state& source) {
    token t = expression->constant;
    // Digits are expected to stay unconverted, so value must be 0 even when the text is 42.
    if (t.type != TOKEN_CONSTANT || t.value != 0) return "<not a constant>";
    // end is exclusive and may equal the end of the buffer: in "return 0" the constant spans
    // offsets 7 to 8 of a source of size 8. An empty span is refused too.
    if (t.start < source.buf || t.end > source.buf + source.size || t.start >= t.end) {
        return "<outside the source>";
    }
    // The token is a slice of the source with no NUL after it, so its length has to come from the
    // two pointers.
    return std::string((const char*)t.start, (size_t)(t.end - t.start));
}

// A compact form of a tree to compare against: (return C) and
// (if C THEN ELSE), with "-" for a missing else-branch.
std::string tree_text(const statement* statement, const lexer_state& source) {
    // A null then-branch arrives here through the recursion and shows up as text in the
    // comparison. A null else-branch is normal and is turned into "-" before the call.
    if (statement == nullptr) return "<null>";
    switch (statement->type) {
    case STATEMENT_RETURN:
        return "(return " + constant_text(statement->statement_return->expression, source) + ")";
    case STATEMENT_IF_ELSE: {
        const statement_if_else* s = statement->statement_if_else;
        std::string else_text = s->statement_else ? tree_text(s->statement_else, source) : "-";
        return "(if " + constant_text(s->expression, source) + " " +
               tree_text(s->statement_if, source) + " " + else_text + ")";
    }
    }
    // Both handled cases return, so this is reached only when type holds some other value.
    return "<bad type>";
}

// Each if is the then-branch of the one before it: a count of 2 gives "if (1) if (1) return 7".
// The 7 differs from the conditions, so the innermost return can be recognised.
std::string nested_ifs(int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += "if (1) ";
    return text + "return 7";
}

// The loop starts at 1 because the last if is appended after it, which makes count ifs in total: 2
// gives "if (0) return 0 else if (1) return 1". Only the last one has no else.
std::string else_if_chain(int count) {
    std::string text;
    for (int i = 1; i < count; i++) text += "if (0) return 0 else ";
    return text + "if (1) return 1";
}

class Parser : public testing::Test {
   protected:
    // ArenaOrderOfOneTree depends on this reset, since it expects its first record at the very
    // start of the store.
    void SetUp() override { malloc_class_arena_reset(); }
};

using ParserDeathTest = Parser;

struct accept_case {
    const char* text;
    // The calls share one reader, so a second tree starts with whatever token the first call left
    // cached. Entries a row does not give are null.
    const char* trees[3];  // from successive parse_statement calls, null-terminated
    bool have_token;       // what the reader holds after the last call
    // The lexer's offset, which already lies past a cached token: "if (1) return 2; else return 3"
    // gives 16 because the ';' at offset 15 has been read, while "return 0;" gives 8 with its ';'
    // unread.
    int offset;
    token_type next;  // what a peek then returns
};

TEST_F(Parser, AcceptedSources) {
    const accept_case cases[] = {
        {"return 0", {"(return 0)"}, false, 8, TOKEN_EOF},
        // The ';' is not even looked at.
        {"return 0;", {"(return 0)"}, false, 8, TOKEN_SEMICOLON},
        {"\n\treturn\r\n007  ", {"(return 007)"}, false, 13, TOKEN_EOF},
        {"return 0 return 1", {"(return 0)", "(return 1)"}, false, 17, TOKEN_EOF},
        // Testing for else leaves the token after the then-branch cached.
        {"if (1) return 2", {"(if 1 (return 2) -)"}, true, 15, TOKEN_EOF},
        {"if (1) return 2 x", {"(if 1 (return 2) -)"}, true, 17, TOKEN_IDENTIFIER},
        {"if (1) return 2; else return 3", {"(if 1 (return 2) -)"}, true, 16, TOKEN_SEMICOLON},
        {"if (1) return 2 else return 3", {"(if 1 (return 2) (return 3))"}, false, 29, TOKEN_EOF},
        {"if(1)return 2 else return 3;",
         {"(if 1 (return 2) (return 3))"},
         false,
         27,
         TOKEN_SEMICOLON},
        // An else belongs to the innermost open if.
        {"if (1) if (2) return 3 else return 4",
         {"(if 1 (if 2 (return 3) (return 4)) -)"},
         true,
         36,
         TOKEN_EOF},
        {"if (1) if (2) return 3 else return 4 else return 5",
         {"(if 1 (if 2 (return 3) (return 4)) (return 5))"},
         false,
         50,
         TOKEN_EOF},
        {"if (1) if (2) return 3", {"(if 1 (if 2 (return 3) -) -)"}, true, 22, TOKEN_EOF},
        {"if (1) return 2 else if (3) return 4 else return 5",
         {"(if 1 (return 2) (if 3 (return 4) (return 5)))"},
         false,
         50,
         TOKEN_EOF},
        {"if (1) return 2 if (3) return 4 else return 5",
         {"(if 1 (return 2) -)", "(if 3 (return 4) (return 5))"},
         false,
         45,
         TOKEN_EOF},
    };
    for (const accept_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source \"" << c.text << "\"");
        token_reader reader = reader_over(c.text);
        for (const char* expected : c.trees) {
            if (!expected) break;
            statement* statement = parse_statement(&reader);
            EXPECT_EQ(tree_text(statement, reader.lexer_state), expected);
        }
        // These two checks come before the peek, which has to read from the lexer when nothing is
        // cached and so could disturb the state under test.
        EXPECT_EQ(reader.have_token, c.have_token);
        EXPECT_EQ(reader.lexer_state.offset, c.offset);
        EXPECT_EQ(peek(&reader).type, c.next);
        // The trees have been compared as text by now, so their records can be given up before the
        // next row.
        malloc_class_arena_reset();
    }
}

// Thirty digits do not fit in 64 bits, so the constant can only survive as a slice of the source.
// "return " takes 7 characters, which puts the slice at 7 to 37, and value remains 0.
TEST_F(Parser, ThirtyDigitConstantIsKeptUnconverted) {
    const char* text = "return 123456789012345678901234567890";
    token_reader reader = reader_over(text);
    statement* statement = parse_statement(&reader);
    ASSERT_EQ(statement->type, STATEMENT_RETURN);
    token constant = statement->statement_return->expression->constant;
    EXPECT_EQ(constant.type, TOKEN_CONSTANT);
    EXPECT_EQ(constant.start, (const uint8_t*)text + 7);
    EXPECT_EQ(constant.end, (const uint8_t*)text + 37);
    EXPECT_EQ(constant.value, 0);
}

// Each step can be called at its own point of the token stream.
TEST_F(Parser, StepsParseFromTheirOwnPoint) {
    // The ')' after the constant must stay unread: offset 2 is the end of "42", and nothing may be
    // cached.
    token_reader reader = reader_over("42 )");
    expression* expression = parse_expression(&reader);
    EXPECT_EQ(constant_text(expression, reader.lexer_state), "42");
    EXPECT_FALSE(reader.have_token);
    EXPECT_EQ(reader.lexer_state.offset, 2) << "more than one token taken";

    reader = reader_over("return 5 ;");
    // parse_statement_return begins after the keyword, so the caller takes "return" first. The
    // parse then stops at offset 8, right behind the 5, without looking at the ';'.
    consume(&reader);
    statement_return* statement_return = parse_statement_return(&reader);
    EXPECT_EQ(constant_text(statement_return->expression, reader.lexer_state), "5");
    EXPECT_FALSE(reader.have_token);
    EXPECT_EQ(reader.lexer_state.offset, 8);

    reader = reader_over("if (1) return 2 else return 3");
    // As with return, the "if" has to be gone before parse_statement_if_else runs, which then
    // begins at the '('.
    consume(&reader);
    statement_if_else* statement_if_else = parse_statement_if_else(&reader);
    EXPECT_EQ(constant_text(statement_if_else->expression, reader.lexer_state), "1");
    EXPECT_EQ(tree_text(statement_if_else->statement_if, reader.lexer_state), "(return 2)");
    EXPECT_EQ(tree_text(statement_if_else->statement_else, reader.lexer_state), "(return 3)");
}

// Repeats the arena's rounding to pointer alignment, so that expected offsets can be summed from
// sizeof. With 8-byte pointers a 12-byte record counts as (12 + 7) & ~7 = 16 bytes.
template <typename record>
uint32_t arena_size() {
    return (uint32_t)((sizeof(record) + alignof(void*) - 1) & ~(alignof(void*) - 1));
}

// Parents come before their children, except that a return's expression
// comes before the statement_return; the records lie back to back.
TEST_F(Parser, ArenaOrderOfOneTree) {
    token_reader reader = reader_over("if (1) return 2 else return 3");
    statement* root = parse_statement(&reader);
    statement_if_else* if_else = root->statement_if_else;
    statement* then_branch = if_else->statement_if;
    statement* else_branch = if_else->statement_else;
    // Listed in the expected order of allocation. The sizes array below runs parallel to this one,
    // so an entry added or moved here needs the same change there.
    const void* records[] = {
        root,
        if_else,
        if_else->expression,
        then_branch,
        then_branch->statement_return->expression,
        then_branch->statement_return,
        else_branch,
        else_branch->statement_return->expression,
        else_branch->statement_return,
    };
    const uint32_t sizes[] = {
        arena_size<statement>(), arena_size<statement_if_else>(), arena_size<expression>(),
        arena_size<statement>(), arena_size<expression>(),        arena_size<statement_return>(),
        arena_size<statement>(), arena_size<expression>(),        arena_size<statement_return>(),
    };
    uint32_t offset = 0;
    for (size_t i = 0; i < sizeof records / sizeof records[0]; i++) {
        SCOPED_TRACE(testing::Message() << "record " << i);
        EXPECT_EQ((const uint8_t*)records[i], class_arena.mem + offset)
            << "at offset " << ((const uint8_t*)records[i] - class_arena.mem) << ", expected "
            << offset;
        // Summing the rounded sizes leaves no room for gaps: one extra allocation between two
        // records shifts every record after it and fails those rows.
        offset += sizes[i];
    }
    EXPECT_EQ(class_arena.ix, offset) << "records beyond the nine of the tree";
}

// The 1000th nested if is accepted, however the nesting is spelt.
TEST_F(Parser, NestingUpToTheBound) {
    // The string stays in a named variable because the reader keeps pointing into it while the
    // tree is walked.
    std::string nested = nested_ifs(max_if_nesting);
    token_reader reader = reader_over(nested.c_str());
    statement* statement = parse_statement(&reader);
    int depth = 0;
    for (; statement->type == STATEMENT_IF_ELSE; depth++) {
        ASSERT_EQ(statement->statement_if_else->statement_else, nullptr);
        statement = statement->statement_if_else->statement_if;
    }
    // The bound is written out here, so changing max_if_nesting fails this test until the number
    // is changed as well.
    EXPECT_EQ(depth, 1000);
    EXPECT_EQ(constant_text(statement->statement_return->expression, reader.lexer_state), "7");

    // This invalidates the tree that statement still points into; the pointer is assigned anew
    // before its next use.
    malloc_class_arena_reset();
    std::string chain = else_if_chain(max_if_nesting);
    reader = reader_over(chain.c_str());
    statement = parse_statement(&reader);
    // Depth starts at 1 for the root if, and each else link adds one: 1000 ifs are joined by 999
    // links. The last if has no else, which ends the walk before a return statement could be taken
    // for an if.
    for (depth = 1; statement->statement_if_else->statement_else; depth++) {
        statement = statement->statement_if_else->statement_else;
    }
    EXPECT_EQ(depth, 1000);
    EXPECT_EQ(peek(&reader).type, TOKEN_EOF);
}

// The if taken before parse_statement_if_else counts as the first level.
TEST_F(Parser, NestingCountsTheConsumedIf) {
    std::string nested = nested_ifs(max_if_nesting);
    token_reader reader = reader_over(nested.c_str());
    // Taking the first if by hand leaves 999 in the source, and the total of 1000 is still
    // accepted. The last part of NestingPastTheBound does the same with 1001 and is refused.
    consume(&reader);
    EXPECT_NE(parse_statement_if_else(&reader), nullptr);
}

TEST_F(ParserDeathTest, NestingPastTheBound) {
    // The expected report contains the line number of the check in parser.cpp, so moving that
    // check means updating the number here.
    const std::string report =
        exact_regex(fatal_report("parser.cpp:78: parse_statement", "if_depth < max_if_nesting"));
    std::string nested = nested_ifs(max_if_nesting + 1);
    // EXPECT_EXIT runs its block in a child process, so the fatal check ends only the child and
    // the test goes on to the next spelling.
    EXPECT_EXIT(
        {
            token_reader reader = reader_over(nested.c_str());
            parse_statement(&reader);
        },
        testing::ExitedWithCode(1), report);
    // An if after else counts as nested within the one before it, so a flat-looking chain of 1001
    // meets the same bound.
    std::string chain = else_if_chain(max_if_nesting + 1);
    EXPECT_EXIT(
        {
            token_reader reader = reader_over(chain.c_str());
            parse_statement(&reader);
        },
        testing::ExitedWithCode(1), report);
    std::string after_if = nested_ifs(max_if_nesting + 1);
    EXPECT_EXIT(
        {
            token_reader reader = reader_over(after_if.c_str());
            consume(&reader);
            parse_statement_if_else(&reader);
        },
        testing::ExitedWithCode(1), report);
}

struct failure_case {
    const char* text;
    int statements_before;  // parsed successfully before the error
    // The line written to stderr ahead of the failed check's report. It holds token types as
    // numbers, so renumbering the token_type enumerators changes these texts.
    const char* diagnostic;
    bool in_expect_type;  // else the check of parse_statement
};

TEST_F(ParserDeathTest, SyntaxErrors) {
    const failure_case cases[] = {
        // The start of a statement: the token is only looked at.
        {"", 0, "token_type=1\n", false},
        {" \t\r\n ", 0, "token_type=1\n", false},
        {"{ return 1 }", 0, "token_type=11\n", false},
        {"else return 1", 0, "token_type=8\n", false},
        {"int", 0, "token_type=4\n", false},
        {"void", 0, "token_type=5\n", false},
        {"x", 0, "token_type=2\n", false},
        {"1", 0, "token_type=3\n", false},
        {"@", 0, "token_type=0\n", false},
        {"; return 1", 0, "token_type=13\n", false},
        {"if (1) ;", 0, "token_type=13\n", false},
        {"if (1) }", 0, "token_type=12\n", false},
        {"if (1)", 0, "token_type=1\n", false},
        {"if (1) return 2 else ;", 0, "token_type=13\n", false},
        {"if (1) return 2 else", 0, "token_type=1\n", false},
        {"if (1) return 2 else else", 0, "token_type=8\n", false},
        {"if (1) return 2; else return 3", 1, "token_type=13\n", false},
        {"return 0 )", 1, "token_type=10\n", false},
        // After return: a constant.
        {"return x", 0, "token.type=2 token_type=3\n", true},
        {"return -1", 0, "token.type=0 token_type=3\n", true},
        {"return (1)", 0, "token.type=9 token_type=3\n", true},
        {"return", 0, "token.type=1 token_type=3\n", true},
        {"return 12ab", 0, "token.type=0 token_type=3\n", true},
        {"return 1 return return", 1, "token.type=6 token_type=3\n", true},
        // After if: '('.
        {"if 1 return 2", 0, "token.type=3 token_type=9\n", true},
        {"if { 1 } return 2", 0, "token.type=11 token_type=9\n", true},
        {"if", 0, "token.type=1 token_type=9\n", true},
        // After if (: a constant.
        {"if (x) return 2", 0, "token.type=2 token_type=3\n", true},
        {"if () return 2", 0, "token.type=10 token_type=3\n", true},
        {"if (if (1) return 2) return 3", 0, "token.type=7 token_type=3\n", true},
        // After if ( and the constant: ')'.
        {"if (1 return 2", 0, "token.type=6 token_type=10\n", true},
        {"if (1 2) return 3", 0, "token.type=3 token_type=10\n", true},
        {"if (1", 0, "token.type=1 token_type=10\n", true},
        // In a nested branch the innermost error is the one reported.
        {"if (1) if (2) return x", 0, "token.type=2 token_type=3\n", true},
        {"if (1) return 2 else if (3) return 4 else }", 0, "token_type=12\n", false},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source \"" << c.text << "\"");
        // Errors come from two places. A token that cannot start a statement fails in
        // parse_statement, while a wrong token inside a statement fails in expect_type, whose
        // diagnostic names both the found and the wanted type.
        std::string report =
            c.in_expect_type
                ? fatal_report("parser.cpp:40: expect_type", "token.type == token_type")
                : fatal_report("parser.cpp:86: parse_statement", "\"expected statement\"");
        // The "parsed" marker proves that the earlier statements succeeded and that the last call
        // failed. For "return 0 )" the first call succeeds, the marker is written, and the second
        // call stops at the ')'. A failure in the first call would leave the marker out and the
        // pattern unmatched.
        EXPECT_EXIT(
            {
                token_reader reader = reader_over(c.text);
                for (int i = 0; i < c.statements_before; i++) parse_statement(&reader);
                fputs("parsed\n", stderr);
                parse_statement(&reader);
            },
            testing::ExitedWithCode(1),
            exact_regex("parsed\n" + std::string(c.diagnostic) + report));
    }
}

}  // namespace
