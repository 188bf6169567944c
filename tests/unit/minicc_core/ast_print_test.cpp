/*
 * Pins the exact text that the syntax tree printer writes to stderr, down to each blank and
 * newline, and how it ends the process on a type value outside its name tables. Small helpers wire
 * hand-made nodes together by pointer; a test then calls one print function inside stderr_of and
 * compares the whole output, so one extra blank fails it. The death tests run the bad call in a
 * child process and expect exit code 1 together with the text written up to that point. Expected
 * strings follow one rule: two blanks for each indent level above zero.
 */
#include "ast_print.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "lexer.h"
#include "stderr_capture.h"

namespace {

// The token only points into text: end is one past the last character, so "42" gives a range of
// two bytes and the terminator is left out. Nothing is copied, so text must outlive the token; the
// callers pass string literals.
token constant_token(const char* text) {
    return {TOKEN_CONSTANT, (const uint8_t*)text, (const uint8_t*)text + strlen(text), 0};
}

// Trees are built by hand, so that the printer is tested apart from the
// parser; the records live in the caller's frame.
struct return_node {
    ::expression expression;
    ::statement_return statement_return;
    ::statement statement;
};

// Links the three records inside node to each other by address. The node must therefore stay where
// it is once filled: a copy would still point into the original.
void make_return(return_node* node, const char* constant) {
    node->expression.constant = constant_token(constant);
    node->statement_return.expression = &node->expression;
    node->statement.type = STATEMENT_RETURN;
    node->statement.statement_return = &node->statement_return;
}

// Holds the if statement's own records only. The branches are separate nodes that the caller owns
// and must keep alive until printing is done.
struct if_node {
    ::expression expression;
    ::statement_if_else statement_if_else;
    ::statement statement;
};

// A null statement_else stands for an if without else. The branch addresses are stored as given,
// so a branch may be any statement, another if included.
void make_if(if_node* node, const char* constant, statement* statement_if,
             statement* statement_else) {
    node->expression.constant = constant_token(constant);
    node->statement_if_else = {&node->expression, statement_if, statement_else};
    node->statement.type = STATEMENT_IF_ELSE;
    node->statement.statement_if_else = &node->statement_if_else;
}

// The statement sits at level 0, its expression at level 1 with two blanks, the token at level 2
// with four, and the type line at level 3 with six.
const char* const return_2_at_0 =
    "statement type=STATEMENT_RETURN (\n"
    "  expression=(\n"
    "    token=(\n"
    "      type=TOKEN_CONSTANT str=2\n"
    "    )\n"
    "  )\n"
    ")\n";

// An if without else still prints its statement_else element, with nullptr as the body one level
// further in.
TEST(AstPrint, WorkedExample) {
    return_node then_branch;
    make_return(&then_branch, "2");
    if_node root;
    make_if(&root, "1", &then_branch.statement, nullptr);
    std::string text = stderr_of([&] { print_statement(0, &root.statement); });
    EXPECT_EQ(text,
              "statement type=STATEMENT_IF_ELSE (\n"
              "  expression=(\n"
              "    token=(\n"
              "      type=TOKEN_CONSTANT str=1\n"
              "    )\n"
              "  )\n"
              "  statement_if=(\n"
              "    statement type=STATEMENT_RETURN (\n"
              "      expression=(\n"
              "        token=(\n"
              "          type=TOKEN_CONSTANT str=2\n"
              "        )\n"
              "      )\n"
              "    )\n"
              "  )\n"
              "  statement_else=(\n"
              "    nullptr\n"
              "  )\n"
              ")\n");
}

// The inner if is written whole, one level below "statement_else=(".
TEST(AstPrint, ElseIfChain) {
    // The tree stands for if (1) return 2; else if (3) return 4; else return 5; and each constant
    // differs, so a branch printed in the wrong place shows up in the text.
    return_node r2, r4, r5;
    make_return(&r2, "2");
    make_return(&r4, "4");
    make_return(&r5, "5");
    if_node inner, outer;
    make_if(&inner, "3", &r4.statement, &r5.statement);
    make_if(&outer, "1", &r2.statement, &inner.statement);
    std::string text = stderr_of([&] { print_statement(0, &outer.statement); });
    EXPECT_EQ(text,
              "statement type=STATEMENT_IF_ELSE (\n"
              "  expression=(\n"
              "    token=(\n"
              "      type=TOKEN_CONSTANT str=1\n"
              "    )\n"
              "  )\n"
              "  statement_if=(\n"
              "    statement type=STATEMENT_RETURN (\n"
              "      expression=(\n"
              "        token=(\n"
              "          type=TOKEN_CONSTANT str=2\n"
              "        )\n"
              "      )\n"
              "    )\n"
              "  )\n"
              "  statement_else=(\n"
              "    statement type=STATEMENT_IF_ELSE (\n"
              "      expression=(\n"
              "        token=(\n"
              "          type=TOKEN_CONSTANT str=3\n"
              "        )\n"
              "      )\n"
              "      statement_if=(\n"
              "        statement type=STATEMENT_RETURN (\n"
              "          expression=(\n"
              "            token=(\n"
              "              type=TOKEN_CONSTANT str=4\n"
              "            )\n"
              "          )\n"
              "        )\n"
              "      )\n"
              "      statement_else=(\n"
              "        statement type=STATEMENT_RETURN (\n"
              "          expression=(\n"
              "            token=(\n"
              "              type=TOKEN_CONSTANT str=5\n"
              "            )\n"
              "          )\n"
              "        )\n"
              "      )\n"
              "    )\n"
              "  )\n"
              ")\n");
}

struct indent_case {
    int indent;
    const char* expected;
};

// A level of zero or less writes no blanks, but nested elements still count
// up from it.
TEST(AstPrint, IndentOfAReturnStatement) {
    // With -1 the statement is at level -1 and the expression at 0, both without blanks, then the
    // token at 1 gets two blanks and its type line at 2 gets four. With -3 even the type line only
    // reaches level 0, so nothing is indented. A printer that raised the starting level to 0 first
    // would fail both cases.
    const indent_case cases[] = {
        {0, return_2_at_0},
        {-1,
         "statement type=STATEMENT_RETURN (\n"
         "expression=(\n"
         "  token=(\n"
         "    type=TOKEN_CONSTANT str=2\n"
         "  )\n"
         ")\n"
         ")\n"},
        {-3,
         "statement type=STATEMENT_RETURN (\n"
         "expression=(\n"
         "token=(\n"
         "type=TOKEN_CONSTANT str=2\n"
         ")\n"
         ")\n"
         ")\n"},
        {2,
         "    statement type=STATEMENT_RETURN (\n"
         "      expression=(\n"
         "        token=(\n"
         "          type=TOKEN_CONSTANT str=2\n"
         "        )\n"
         "      )\n"
         "    )\n"},
    };
    return_node node;
    make_return(&node, "2");
    for (const indent_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "indent " << c.indent);
        EXPECT_EQ(stderr_of([&] { print_statement(c.indent, &node.statement); }), c.expected);
    }
}

// These two functions write only the fields of a statement, without the "statement type=" line and
// its closing parenthesis. The level passed is that of the fields themselves: print_return at 1
// starts with two blanks.
TEST(AstPrint, ReturnAndIfElseBodies) {
    return_node r2, r3;
    make_return(&r2, "2");
    make_return(&r3, "3");
    if_node node;
    make_if(&node, "1", &r2.statement, &r3.statement);
    EXPECT_EQ(stderr_of([&] { print_return(1, &r2.statement_return); }),
              "  expression=(\n"
              "    token=(\n"
              "      type=TOKEN_CONSTANT str=2\n"
              "    )\n"
              "  )\n");
    EXPECT_EQ(stderr_of([&] { print_if_else(0, &node.statement_if_else); }),
              "expression=(\n"
              "  token=(\n"
              "    type=TOKEN_CONSTANT str=1\n"
              "  )\n"
              ")\n"
              "statement_if=(\n"
              "  statement type=STATEMENT_RETURN (\n"
              "    expression=(\n"
              "      token=(\n"
              "        type=TOKEN_CONSTANT str=2\n"
              "      )\n"
              "    )\n"
              "  )\n"
              ")\n"
              "statement_else=(\n"
              "  statement type=STATEMENT_RETURN (\n"
              "    expression=(\n"
              "      token=(\n"
              "        type=TOKEN_CONSTANT str=3\n"
              "      )\n"
              "    )\n"
              "  )\n"
              ")\n");
}

TEST(AstPrint, ExpressionAtLevelZero) {
    // Thirty digits are more than a 64-bit integer can hold, so this passes only if the constant
    // is printed from its text and not from a converted number.
    expression expression = {constant_token("123456789012345678901234567890")};
    EXPECT_EQ(stderr_of([&] { print_expression(0, &expression); }),
              "token=(\n"
              "  type=TOKEN_CONSTANT str=123456789012345678901234567890\n"
              ")\n");
}

TEST(AstPrint, EmptyTokenEndsAfterStr) {
    // Start and end are the same valid pointer, which makes the text empty although a byte is
    // there to be read. The "x" must not appear in the output.
    const uint8_t* at = (const uint8_t*)"x";
    EXPECT_EQ(stderr_of([&] { print_token(0, {TOKEN_EOF, at, at, 0}); }), "type=TOKEN_EOF str=\n");
    EXPECT_EQ(stderr_of([&] {
                  print_token(2, {TOKEN_EOF, at, at, 0});
              }),
              "    type=TOKEN_EOF str=\n");
}

// Byte for byte: no quoting, no escaping, no directive, and no value.
TEST(AstPrint, TokenTextIsRawBytes) {
    // Nine bytes, counted with sizeof less the terminator, because strlen would stop at the NUL
    // after "a". The %d would show a printer that used the text as a format string.
    const char bytes[] = "a\0%d\n\xff\x80\t\\";
    const uint8_t* start = (const uint8_t*)bytes;
    // The value 42 is there to be ignored: it must not turn up in the output.
    token token = {TOKEN_INVALID, start, start + sizeof bytes - 1, 42};
    // The length is passed to std::string explicitly to keep the NUL and what follows it. The
    // newline inside the text gets no indent after it.
    std::string expected =
        "  type=TOKEN_INVALID str=" + std::string(bytes, sizeof bytes - 1) + "\n";
    EXPECT_EQ(stderr_of([&] { print_token(1, token); }), expected);
}

TEST(AstPrint, StatementTypeNames) {
    EXPECT_STREQ(statement_type_str(STATEMENT_RETURN), "STATEMENT_RETURN");
    EXPECT_STREQ(statement_type_str(STATEMENT_IF_ELSE), "STATEMENT_IF_ELSE");
}

// The condition as the failure report quotes it. Both name lookups share it, so renaming map or
// type in either one changes the expected text.
const char* const map_bound = "((int)type) < ((sizeof (map)) / (sizeof (map[0])))";

TEST(AstPrintDeathTest, StatementTypeOutOfRange) {
    // 2 is the first value past the two statement types. The last two values become negative as
    // int, but comparing with a sizeof result converts them to size_t, so -1 becomes the largest
    // size_t and fails the bound as well.
    const uint32_t values[] = {2, 3, 0x7fffffff, 0x80000000, 0xffffffff};
    for (uint32_t value : values) {
        SCOPED_TRACE(testing::Message() << "type " << value);
        // The call ends its process, so EXPECT_EXIT runs it in a child and the loop can go on to
        // the next value. The report names the check's position in ast_print.cpp, so moving the
        // check means updating this text.
        EXPECT_EXIT(statement_type_str((statement_type)value), testing::ExitedWithCode(1),
                    exact_regex(fatal_report("ast_print.cpp:25: statement_type_str", map_bound)));
    }
}

// Of the bad statement only its blanks are written; the lines of the
// statements around it stay written.
TEST(AstPrintDeathTest, BadStatementTypeAfterItsBlanks) {
    // Level 2 gives the four blanks ahead of the report. That "statement type=" is absent shows
    // that the name is looked up before any of that line is written.
    EXPECT_EXIT(
        {
            statement bad = {};
            bad.type = (statement_type)2;
            print_statement(2, &bad);
        },
        testing::ExitedWithCode(1),
        exact_regex("    " + fatal_report("ast_print.cpp:25: statement_type_str", map_bound)));
    // The bad statement is a branch of a root at level 0, so it is printed at level 2:
    // statement_if= takes level 1 and its body one more. The root's lines must have reached stderr
    // before the process ends.
    EXPECT_EXIT(
        {
            statement bad = {};
            bad.type = (statement_type)7;
            if_node node;
            make_if(&node, "1", &bad, nullptr);
            print_statement(0, &node.statement);
        },
        testing::ExitedWithCode(1),
        exact_regex("statement type=STATEMENT_IF_ELSE (\n"
                    "  expression=(\n"
                    "    token=(\n"
                    "      type=TOKEN_CONSTANT str=1\n"
                    "    )\n"
                    "  )\n"
                    "  statement_if=(\n"
                    "    " +
                    fatal_report("ast_print.cpp:25: statement_type_str", map_bound)));
}

TEST(AstPrintDeathTest, BadTokenTypeAfterItsBlanks) {
    // 14 is one past TOKEN_SEMICOLON, the last token type at 13. The token's text is a valid
    // single byte, which leaves the type as the only thing wrong.
    const uint8_t* at = (const uint8_t*)"1";
    EXPECT_EXIT(print_token(1, {(token_type)14, at, at + 1, 0}), testing::ExitedWithCode(1),
                exact_regex("  " + fatal_report("ast_print.cpp:44: token_type_str", map_bound)));
}

// The rows must stay in the order of the enumerators' values, since the loop checks each one
// against a running count from 0. A new token type needs its row at the matching place.
TEST(TokenTypeStr, EachTypeHasItsEnumeratorsName) {
    struct {
        token_type type;
        const char* name;
    } cases[] = {
        {TOKEN_INVALID, "TOKEN_INVALID"},
        {TOKEN_EOF, "TOKEN_EOF"},
        {TOKEN_IDENTIFIER, "TOKEN_IDENTIFIER"},
        {TOKEN_CONSTANT, "TOKEN_CONSTANT"},
        {TOKEN_INT, "TOKEN_INT"},
        {TOKEN_VOID, "TOKEN_VOID"},
        {TOKEN_RETURN, "TOKEN_RETURN"},
        {TOKEN_IF, "TOKEN_IF"},
        {TOKEN_ELSE, "TOKEN_ELSE"},
        {TOKEN_LPAREN, "TOKEN_LPAREN"},
        {TOKEN_RPAREN, "TOKEN_RPAREN"},
        {TOKEN_LBRACE, "TOKEN_LBRACE"},
        {TOKEN_RBRACE, "TOKEN_RBRACE"},
        {TOKEN_SEMICOLON, "TOKEN_SEMICOLON"},
    };
    // The values are part of the interface: the table is indexed by them.
    uint32_t value = 0;
    for (auto& c : cases) {
        EXPECT_EQ((uint32_t)c.type, value) << c.name;
        value++;
        const char* got = token_type_str(c.type);
        // A null name ends the test here, before the comparisons below use it.
        ASSERT_NE(got, nullptr) << c.name;
        EXPECT_STREQ(got, c.name) << "value " << (uint32_t)c.type;
        // Compares pointers, not text: a name must come from fixed storage and stay the same from
        // call to call.
        EXPECT_EQ(token_type_str(c.type), got) << c.name << ": a second call gave another pointer";
    }
}

// Any value outside 0 to 13 ends the run with the check's report, read as
// unsigned so that a value with the top bit set fails too.
TEST(TokenTypeStrDeathTest, ValueOutsideTheTableEndsTheRun) {
    // Spelled out in full instead of built with fatal_report, so the program name, the position
    // and the wording are checked independently of that helper.
    const std::string report =
        "minicc_unit_tests: ast_print.cpp:44: token_type_str: Assertion `((int)type) < ((sizeof "
        "(map)) / (sizeof (map[0])))' failed.\n";
    // 14 is the first value past the table, and 0x7FFFFFFF and 0x80000000 lie on either side of
    // the point where the cast to int turns negative.
    for (uint32_t value : {14u, 1000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << "value " << value);
        EXPECT_EXIT(token_type_str((token_type)value), testing::ExitedWithCode(1),
                    exact_regex(report));
    }
}

}  // namespace
