#include "statement_reader.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ast.h"
#include "error_message.h"
#include "escaped_text.h"
#include "malloc.h"
#include "parser.h"
#include "stderr_capture.h"
#include "tree_places.h"

namespace {

struct check_case {
    const char* text;
    int start;  // the offset of the statement checked; those before it parse
    read_result kind;
    read_context context;
    token_type expected;  // for READ_EXPECTED_TOKEN
    int found;            // the offset of the token found, for an error
    token_type found_type;
};

const check_case check_cases[] = {
    // Whole statements.
    {"return 1", 0, READ_GOOD, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_INVALID},
    {"if (1) return 2", 0, READ_GOOD, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_INVALID},
    {"if (1) if (2) return 3 else return 4 else return 5", 0, READ_GOOD, CONTEXT_START,
     TOKEN_INVALID, 0, TOKEN_INVALID},
    // Only the one statement is read: what follows it is another's business.
    {"return 1 ;", 0, READ_GOOD, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_INVALID},
    // Where a statement must start: the token there, only looked at.
    {"", 0, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_EOF},
    {" \t\r\n ", 0, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 5, TOKEN_EOF},
    {"; return 1", 0, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 0, TOKEN_SEMICOLON},
    {"return 1 else", 9, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 9, TOKEN_ELSE},
    {"return 1\n  @", 8, READ_EXPECTED_STATEMENT, CONTEXT_START, TOKEN_INVALID, 11, TOKEN_INVALID},
    {"if (1) { return 2 }", 0, READ_EXPECTED_STATEMENT, CONTEXT_THEN, TOKEN_INVALID, 7,
     TOKEN_LBRACE},
    {"if (1)", 0, READ_EXPECTED_STATEMENT, CONTEXT_THEN, TOKEN_INVALID, 6, TOKEN_EOF},
    {"if (1) return 2 else", 0, READ_EXPECTED_STATEMENT, CONTEXT_ELSE, TOKEN_INVALID, 20,
     TOKEN_EOF},
    {"if (1) return 2 else else", 0, READ_EXPECTED_STATEMENT, CONTEXT_ELSE, TOKEN_INVALID, 21,
     TOKEN_ELSE},
    {"if (1) if (2) return 3 else }", 0, READ_EXPECTED_STATEMENT, CONTEXT_ELSE, TOKEN_INVALID, 28,
     TOKEN_RBRACE},
    // Where a token must come: the token taken in its place.
    {"return x", 0, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 7, TOKEN_IDENTIFIER},
    {"return", 0, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 6, TOKEN_EOF},
    {"return 12ab", 0, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 7, TOKEN_INVALID},
    {"return 1 return return", 9, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 16,
     TOKEN_RETURN},
    {"if 1 return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_IF, TOKEN_LPAREN, 3, TOKEN_CONSTANT},
    {"if", 0, READ_EXPECTED_TOKEN, CONTEXT_IF, TOKEN_LPAREN, 2, TOKEN_EOF},
    {"if (x) return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_LPAREN, TOKEN_CONSTANT, 4,
     TOKEN_IDENTIFIER},
    {"if () return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_LPAREN, TOKEN_CONSTANT, 4, TOKEN_RPAREN},
    {"if (\x80) return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_LPAREN, TOKEN_CONSTANT, 4,
     TOKEN_INVALID},
    {"if (1 return 2", 0, READ_EXPECTED_TOKEN, CONTEXT_CONDITION, TOKEN_RPAREN, 6, TOKEN_RETURN},
    {"if (1", 0, READ_EXPECTED_TOKEN, CONTEXT_CONDITION, TOKEN_RPAREN, 5, TOKEN_EOF},
    // In a nested branch, the innermost error.
    {"if (1) if (2) return x", 0, READ_EXPECTED_TOKEN, CONTEXT_RETURN, TOKEN_CONSTANT, 21,
     TOKEN_IDENTIFIER},
    {"if (1) return 2 else if (3 4", 0, READ_EXPECTED_TOKEN, CONTEXT_CONDITION, TOKEN_RPAREN, 27,
     TOKEN_CONSTANT},
};

// The first error the library meets in the statement at start.
statement_read check_statement(const uint8_t* buf, int size, int start) {
    token_reader at;
    return library_first_error(buf, size, start, &at);
}

token_reader reader_over(const std::string& text) {
    return {false, {}, {(const uint8_t*)text.data(), 0, (int)text.size()}};
}

// What the parser writes when it stops at the checker's error: its
// diagnostic line and the report of its check.
std::string parser_report(const statement_read& error) {
    char line[64];
    switch (error.result) {
    case READ_EXPECTED_STATEMENT:
        snprintf(line, sizeof line, "token_type=%d\n", error.found.type);
        return line + fatal_report("parser.cpp:86: parse_statement", "\"expected statement\"");
    case READ_EXPECTED_TOKEN:
        snprintf(line, sizeof line, "token.type=%d token_type=%d\n", error.found.type,
                 error.expected);
        return line + fatal_report("parser.cpp:40: expect_type", "token.type == token_type");
    case READ_NESTING:
        return fatal_report("parser.cpp:78: parse_statement", "if_depth < max_if_nesting");
    default: return "<no error>";
    }
}

// The reader of the parse that is about to die, and its buffer: at exit, the
// offset of the reader's token (the one the parser stopped at) follows the
// report.
const token_reader* dying_reader;
const uint8_t* dying_buf;

void write_stop_offset() {
    fprintf(stderr, "stopped at %d\n", (int)(dying_reader->token.start - dying_buf));
}

// Parses the statements before start, then the one there, which must fail.
void parse_to_the_error(const std::string& text, int start) {
    static token_reader reader;
    reader = reader_over(text);
    dying_reader = &reader;
    dying_buf = (const uint8_t*)text.data();
    while (peek(&reader).start - dying_buf < start) {
        parse_statement(&reader);
        malloc_class_arena_reset();
    }
    atexit(write_stop_offset);
    parse_statement(&reader);
}

class LibraryFirstError : public testing::Test {
   protected:
    void SetUp() override { malloc_class_arena_reset(); }
};

using LibraryFirstErrorDeathTest = LibraryFirstError;

TEST_F(LibraryFirstError, FindsTheErrorOfEachStatement) {
    for (const check_case& c : check_cases) {
        std::string text = c.text;
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(text) << "\" from " << c.start);
        const uint8_t* buf = (const uint8_t*)text.data();
        statement_read error = check_statement(buf, (int)text.size(), c.start);
        EXPECT_EQ(error.result, c.kind);
        if (c.kind == READ_GOOD) continue;
        EXPECT_EQ(error.context, c.context);
        if (c.kind == READ_EXPECTED_TOKEN) {
            EXPECT_EQ(error.expected, c.expected);
        }
        EXPECT_EQ(error.found.start - buf, c.found);
        EXPECT_EQ(error.found.type, c.found_type);
    }
}

// The checker must find exactly the parser's error: for each erroneous
// statement the parser dies with the diagnostic of that error, at its token.
TEST_F(LibraryFirstErrorDeathTest, TheParserStopsAtTheSameToken) {
    for (const check_case& c : check_cases) {
        if (c.kind == READ_GOOD) continue;
        std::string text = c.text;
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(text) << "\" from " << c.start);
        statement_read error =
            check_statement((const uint8_t*)text.data(), (int)text.size(), c.start);
        std::string expected =
            parser_report(error) + "stopped at " + std::to_string(c.found) + "\n";
        EXPECT_EXIT(parse_to_the_error(text, c.start), testing::ExitedWithCode(1),
                    exact_regex(expected));
    }
}

std::string nested_ifs(int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += "if (1) ";
    return text + "return 7";
}

// The nesting limit: the if that opens one level too many, in the then-branch
// and after else, as the parser counts the levels.
TEST_F(LibraryFirstErrorDeathTest, NestingLimit) {
    std::string chain;
    for (int i = 1; i <= max_if_nesting; i++) chain += "if (0) return 0 else ";
    chain += "if (1) return 1";
    const std::string cases[] = {nested_ifs(max_if_nesting + 1), chain};
    const int limit_offsets[] = {7 * max_if_nesting, 21 * max_if_nesting};
    for (int i = 0; i < 2; i++) {
        const std::string& text = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        statement_read error = check_statement((const uint8_t*)text.data(), (int)text.size(), 0);
        EXPECT_EQ(error.result, READ_NESTING);
        EXPECT_EQ(error.found.type, TOKEN_IF);
        EXPECT_EQ(error.found.start - (const uint8_t*)text.data(), limit_offsets[i]);
        std::string expected =
            parser_report(error) + "stopped at " + std::to_string(limit_offsets[i]) + "\n";
        EXPECT_EXIT(parse_to_the_error(text, 0), testing::ExitedWithCode(1), exact_regex(expected));
    }
    // One level less is whole.
    std::string deepest = nested_ifs(max_if_nesting);
    EXPECT_EQ(check_statement((const uint8_t*)deepest.data(), (int)deepest.size(), 0).result,
              READ_GOOD);
}

// read_statement over whole sources: what each read says, and where the
// reading goes on after an error.
// One read, written short: "good F-E" for a good statement from offset F to
// the end E of its last token; "KIND@O" for an error at offset O, KIND being
// statement (none starts there), token (another was expected), nesting or
// store (with the statement's span, as for a good one).
std::string describe(const statement_read& read, const uint8_t* buf) {
    int first = (int)(read.first.start - buf);
    int end = (int)(read.last.end - buf);
    int found = (int)(read.found.start - buf);
    char text[64];
    switch (read.result) {
    case READ_GOOD: snprintf(text, sizeof text, "good %d-%d", first, end); break;
    case READ_EXPECTED_STATEMENT: snprintf(text, sizeof text, "statement@%d", found); break;
    case READ_EXPECTED_TOKEN: snprintf(text, sizeof text, "token@%d", found); break;
    case READ_NESTING: snprintf(text, sizeof text, "nesting@%d", found); break;
    case READ_TREE_STORE: snprintf(text, sizeof text, "store@%d %d-%d", found, first, end); break;
    default: snprintf(text, sizeof text, "result %u", (unsigned)read.result); break;
    }
    return text;
}

// Every read of the source, comma-separated. A read that does not move the
// reading on, or too many reads, ends the walk with a mark that fails the
// comparison.
std::string read_all(const std::string& text) {
    const uint8_t* buf = (const uint8_t*)text.data();
    statement_reader reader = statement_reader_start(buf, (int)text.size());
    std::string out;
    statement_read read;
    int last_first = -1;
    for (int reads = 0; read_statement(&reader, &read); reads++) {
        int first = (int)(read.first.start - buf);
        if (first <= last_first || reads > (int)text.size()) return out + " <stuck>";
        last_first = first;
        if (!out.empty()) out += ", ";
        out += describe(read, buf);
    }
    return out;
}

struct resume_case {
    const char* text;
    const char* reads;
};

const resume_case resume_cases[] = {
    // Nothing to read.
    {"", ""},
    {" \n\t ", ""},
    // Good statements one after another, whatever stands between them.
    {"return 1", "good 0-8"},
    {"return 1 return 2", "good 0-8, good 9-17"},
    {"if (1) return 2 else return 3\nreturn 4", "good 0-29, good 30-38"},
    {"if (1) if (2) return 3 else return 4", "good 0-36"},
    // A syntax error: the reading goes on at the first if or return at or
    // after the token found, the rest of the statement skipped.
    {"return 1 return x return 2", "good 0-8, token@16, good 18-26"},
    {"return x + 1 ; ; if (2) return 3", "token@7, good 17-32"},
    {"if (1 return 2", "token@6, good 6-14"},
    {"if (1) return", "token@13"},
    {"if (1) return 2 else", "statement@20"},
    // An error at the first token, at the last one, and at the end.
    {"x return 1", "statement@0, good 2-10"},
    {"return 1 x", "good 0-8, statement@9"},
    {"return 1 return", "good 0-8, token@15"},
    {"if", "token@2"},
    // Errors back to back: each is reported where it stands; tokens skipped
    // are no errors of their own.
    {"return x return y return z", "token@7, token@16, token@25"},
    {"; ; ; return 1", "statement@0, good 6-14"},
    {"} return { return 1", "statement@0, token@9, good 11-19"},
    // An else where a statement must start and no if is open is an error.
    {"return 1 else return 2", "good 0-8, statement@9, good 14-22"},
    // The ifs a syntax error left open: an else where a statement must start
    // closes one without an error.
    {"if (1 return 2 else return 3", "token@6, good 6-14, good 20-28"},
    {"if (1) if (2 return 3 else return 4 else return 5",
     "token@13, good 13-21, good 27-35, good 41-49"},
    // Only as many as were open: one more else is an error.
    {"if (1 return 2 else return 3 else return 4",
     "token@6, good 6-14, good 20-28, "
     "statement@29, good 34-42"},
    // An if that had come to its else before the error is closed; one whose
    // condition is broken is open.
    {"if (1) return 2 else return x return 3 else return 4",
     "token@28, good 30-38, statement@39, good 44-52"},
    {"if (1) return 2 else if (x) return 3 else return 4", "token@25, good 28-36, good 42-50"},
    // The next error forgets the open ifs.
    {"if (1 return x return 2 else return 3",
     "token@6, token@13, good 15-23, statement@24, good 29-37"},
    // The example of two errors and three statements.
    {"if (1 return 2\nif (2) ; return 4 else return 5",
     "token@6, good 6-14, statement@22, good 24-32, good 38-46"},
    // The if of a good statement is no open if of a broken one.
    {"if (1) return 2 return 3 else return 4", "good 0-15, good 16-24, statement@25, good 30-38"},
};

TEST(ReadStatement, ResumeRules) {
    for (const resume_case& c : resume_cases) {
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(c.text) << "\"");
        EXPECT_EQ(read_all(c.text), c.reads);
    }
}

std::string nested_ifs(int count, const std::string& innermost) {
    std::string text;
    for (int i = 0; i < count; i++) text += "if (1) ";
    return text + innermost;
}

// The nesting limit: the reading goes on at the if that opened one level too
// many, read as a new statement.
TEST(ReadStatement, NestingLimitResumesAtTheIfTooMany) {
    const int limit = max_if_nesting;
    // The example of a thousand and three ifs with three elses: the three
    // innermost ifs take them all.
    std::string text = nested_ifs(limit + 3, "return 0 else return 1 else return 2 else return 3");
    std::string expected = "nesting@" + std::to_string(7 * limit) + ", good " +
                           std::to_string(7 * limit) + "-" + std::to_string(text.size());
    EXPECT_EQ(read_all(text), expected);
    // A statement after it is read as usual.
    text = nested_ifs(limit + 1, "return 7") + " return 8";
    int from = 7 * limit;
    expected = "nesting@" + std::to_string(from) + ", good " + std::to_string(from) + "-" +
               std::to_string(from + 15) + ", good " + std::to_string(from + 16) + "-" +
               std::to_string(from + 24);
    EXPECT_EQ(read_all(text), expected);
    // Twice the limit: the second part is too deep again.
    text = nested_ifs(2 * limit + 1, "return 7");
    expected = "nesting@" + std::to_string(from) + ", nesting@" + std::to_string(2 * from) +
               ", good " + std::to_string(2 * from) + "-" + std::to_string(text.size());
    EXPECT_EQ(read_all(text), expected);
    // At the limit it is one good statement.
    text = nested_ifs(limit, "return 7");
    EXPECT_EQ(read_all(text), "good 0-" + std::to_string(text.size()));
}

// A full tree of ifs with an else each, depth levels down to its returns.
std::string full_tree(int depth) {
    if (depth == 0) return "return 1";
    std::string branch = full_tree(depth - 1);
    return "if (1) " + branch + " else " + branch;
}

// The smallest full tree that the store cannot hold, by the records the
// library takes for it.
int depth_too_large() {
    for (int depth = 1;; depth++) {
        uint64_t ifs = (1ull << depth) - 1, returns = 1ull << depth;
        if (ifs * tree_bytes_if() + returns * tree_bytes_return() > class_arena.size) {
            return depth;
        }
    }
}

// The tree-store limit: the whole statement is read, and the reading goes on
// just after it. A syntax error in such a statement is what it reports.
TEST(ReadStatement, TreeStoreLimitResumesAfterTheStatement) {
    int depth = depth_too_large();
    ASSERT_LT(depth, 20);
    std::string fits = full_tree(depth - 1);
    EXPECT_EQ(read_all(fits), "good 0-" + std::to_string(fits.size()));

    std::string big = full_tree(depth);
    int size = (int)big.size();
    std::string text = big + " return 2";
    EXPECT_EQ(read_all(text), "store@0 0-" + std::to_string(size) + ", good " +
                                  std::to_string(size + 1) + "-" + std::to_string(size + 9));
    // Two in a row, and the else-branch of the second too large as well.
    text = big + "\n" + big;
    EXPECT_EQ(read_all(text), "store@0 0-" + std::to_string(size) + ", store@" +
                                  std::to_string(size + 1) + " " + std::to_string(size + 1) + "-" +
                                  std::to_string(2 * size + 1));
    // A syntax error at its very end.
    text = big.substr(0, big.size() - 1) + "x return 3";
    EXPECT_EQ(read_all(text), "token@" + std::to_string(size - 1) + ", good " +
                                  std::to_string(size + 1) + "-" + std::to_string(size + 9));
}

// An identifier where a statement starts may be a misspelt else when the
// statement before it, good or broken, left an if without its else.
TEST(ReadStatement, ElseMayFollowAnOpenIf) {
    const struct {
        const char* text;
        bool else_may_follow;  // of the last read
    } cases[] = {
        {"esle", false},
        {"return 1 esle", false},
        {"if (1) return 2 esle", true},
        {"if (1) return 2 else return 3 esle", false},
        {"if (1) return 2 else if (2) return 3 esle", true},
        {"if (1) if (2) return 3 else return 4 esle", true},
        {"if (1 return 2 esle", true},
        {"if (1) return x return 2 esle", true},
        {"if (1 return 2 else return 3 esle", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        statement_reader reader =
            statement_reader_start((const uint8_t*)text.data(), (int)text.size());
        statement_read read, last = {};
        while (read_statement(&reader, &read)) last = read;
        EXPECT_EQ(last.result, READ_EXPECTED_STATEMENT);
        EXPECT_EQ(last.else_may_follow, c.else_may_follow);
    }
}

// A small generator of token soup, the same on every run.
struct soup {
    uint64_t state;
};

uint32_t below(soup* s, uint32_t n) {
    s->state = s->state * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)(s->state >> 33) % n;
}

std::string random_source(soup* s, int tokens) {
    static const char* const words[] = {"if", "(", "1", ")", "return", "7",        "else",
                                        "x",  ";", "{", "}", "if (2)", "return 3", "@"};
    const int count = sizeof words / sizeof words[0];
    std::string text;
    for (int i = 0; i < tokens; i++) {
        // Mostly the words of good statements, so that some come out whole.
        uint32_t pick = below(s, 10) < 7 ? below(s, 7) : below(s, count);
        text += words[pick];
        text += below(s, 8) ? " " : "\n";
    }
    return text;
}

// On any source the reading moves forward and ends; every statement it calls
// good is one the library parses to the same last token, and no read ends a
// run.
TEST(ReadStatement, AgreesWithTheLibraryOnRandomSources) {
    soup s = {42};
    for (int round = 0; round < 300; round++) {
        std::string text = random_source(&s, 1 + (int)below(&s, 40));
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(text) << "\"");
        const uint8_t* buf = (const uint8_t*)text.data();
        int size = (int)text.size();
        std::string reads = read_all(text);
        ASSERT_EQ(reads.find("<stuck>"), std::string::npos) << reads;
        statement_reader reader = statement_reader_start(buf, size);
        statement_read read;
        while (read_statement(&reader, &read)) {
            if (read.result != READ_GOOD) continue;
            int first = (int)(read.first.start - buf);
            token_reader tokens = {false, {}, {buf, first, size}};
            malloc_class_arena_reset();
            statement* tree = parse_statement(&tokens);
            EXPECT_EQ(statement_end(buf, tree), (int)(read.last.end - buf)) << "from " << first;
        }
        malloc_class_arena_reset();
    }
}

// The first error as the commands' default mode reports it: the library
// reads statement after statement, and at the first that fails, the note
// knows whether the tree before it left an if open (as parse_run's binding
// does). False if every statement is good.
bool default_mode_first_error(const uint8_t* buf, int size, reported_error* error) {
    token_reader reader = {false, {}, {buf, 0, size}};
    bool else_may_follow = false;
    bool after_statement = false;
    place_cursor places = place_cursor_start(buf);
    while (peek(&reader).type != TOKEN_EOF) {
        int start = (int)(reader.token.start - buf);
        token_reader at;
        statement_read read = library_first_error(buf, size, start, &at);
        if (read.result != READ_GOOD) {
            read.else_may_follow = else_may_follow;
            read.after_statement = after_statement;
            report_of_read(&read, buf, size, &places, error);
            return true;
        }
        malloc_class_arena_reset();
        statement* tree = parse_statement(&reader);
        else_may_follow = ends_open_if(tree);
        after_statement = true;
    }
    return false;
}

// The first error of -k, the statement reader's.
bool keep_going_first_error(const uint8_t* buf, int size, reported_error* error) {
    statement_reader reader = statement_reader_start(buf, size);
    statement_read read;
    while (read_statement(&reader, &read)) {
        if (read.result == READ_GOOD) continue;
        place_cursor places = place_cursor_start(buf);
        report_of_read(&read, buf, size, &places, error);
        return true;
    }
    return false;
}

// A good statement of at most depth levels, as tokens.
void random_statement(soup* s, int depth, std::vector<std::string>* tokens) {
    uint32_t pick = depth ? below(s, 3) : 0;
    if (pick == 0) {
        tokens->insert(tokens->end(), {"return", std::to_string(below(s, 10))});
        return;
    }
    tokens->insert(tokens->end(), {"if", "(", std::to_string(below(s, 10)), ")"});
    random_statement(s, depth - 1, tokens);
    if (pick == 2) {
        tokens->push_back("else");
        random_statement(s, depth - 1, tokens);
    }
}

// Good statements with a mistake or two among them: a token left out, or a
// name, a stray token or a keyword put in, anywhere.
std::string random_program(soup* s) {
    std::vector<std::string> tokens;
    for (int count = 1 + (int)below(s, 4); count > 0; count--) random_statement(s, 3, &tokens);
    static const char* const inserted[] = {"esle", "retrun", "fi",   "If", "x",  ";",
                                           "{",    "}",      "else", "if", "int"};
    for (int mistakes = 1 + (int)below(s, 2); mistakes > 0; mistakes--) {
        size_t at = below(s, (uint32_t)tokens.size() + 1);
        // Half of them just after a return's constant, where a statement
        // may end and an else may follow.
        for (size_t next = at; below(s, 2) && next < tokens.size(); next++) {
            if (next > 0 && tokens[next - 1] == "return") {
                at = next + 1;
                break;
            }
        }
        if (below(s, 4) == 0 && at < tokens.size()) {
            tokens.erase(tokens.begin() + (long)at);
        } else {
            tokens.insert(tokens.begin() + (long)at, inserted[below(s, 11)]);
        }
    }
    std::string text;
    for (const std::string& token : tokens) text += token + (below(s, 6) ? " " : "\n");
    return text;
}

// On any source too small for the tree-store limit, both modes report the
// The places kept of a good statement, each before those inside it: starts
// and elses, past blanks and lines, and across more tokens than one run of
// the lexer holds; each with its type and its constant.
TEST(ReadStatement, KeepsThePlacesOfEachStatement) {
    struct start_and_else {
        int start, else_offset;
    };
    std::string chain;
    std::vector<start_and_else> chain_places;
    for (int i = 0; i < 70; i++) {
        chain_places.push_back({(int)chain.size(), -1});
        chain += "if (1) ";
    }
    chain_places.push_back({(int)chain.size(), -1});
    chain += "return 2";
    const struct {
        std::string text;
        std::vector<start_and_else> places;
    } cases[] = {
        {"return 1", {{0, -1}}},
        {"  return 1", {{2, -1}}},
        {"if (1) return 2", {{0, -1}, {7, -1}}},
        {"if (1) return 2 else return 3", {{0, 16}, {7, -1}, {21, -1}}},
        {"if (1) return 2\n\telse\n\n  return 3", {{0, 17}, {7, -1}, {25, -1}}},
        {"if (1) if (2) return 3 else return 4 else if (5) return 6",
         {{0, 37}, {7, 23}, {14, -1}, {28, -1}, {42, -1}, {49, -1}}},
        {chain, chain_places},
    };
    std::vector<statement_place> kept(statement_places_capacity());
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        const uint8_t* buf = (const uint8_t*)c.text.data();
        statement_reader reader = statement_reader_start(buf, (int)c.text.size());
        reader.places = kept.data();
        statement_read read;
        ASSERT_TRUE(read_statement(&reader, &read));
        ASSERT_EQ(read.result, READ_GOOD);
        ASSERT_EQ(read.place_count, c.places.size());
        for (size_t i = 0; i < c.places.size(); i++) {
            EXPECT_EQ(kept[i].start, c.places[i].start) << "statement " << i;
            EXPECT_EQ(kept[i].else_offset, c.places[i].else_offset) << "statement " << i;
            statement_type type = buf[kept[i].start] == 'i' ? STATEMENT_IF_ELSE : STATEMENT_RETURN;
            EXPECT_EQ(kept[i].type, type) << "statement " << i;
            // Every constant here is one digit: `return 1`, `if (1)`.
            int keyword = type == STATEMENT_IF_ELSE ? 4 : 7;
            EXPECT_EQ(kept[i].constant_start, kept[i].start + keyword) << "statement " << i;
            EXPECT_EQ(kept[i].constant_end, kept[i].start + keyword + 1) << "statement " << i;
        }
        EXPECT_FALSE(read_statement(&reader, &read));
    }
}

// same first error: the place, what was expected and found, the message and
// the note.
TEST(ReadStatement, FirstErrorIsTheSameInBothModes) {
    soup s = {7};
    int with_notes = 0;
    for (int round = 0; round < 2000; round++) {
        std::string text = random_program(&s);
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(text) << "\"");
        const uint8_t* buf = (const uint8_t*)text.data();
        int size = (int)text.size();
        reported_error by_default, by_reader;
        bool found_by_default = default_mode_first_error(buf, size, &by_default);
        bool found_by_reader = keep_going_first_error(buf, size, &by_reader);
        malloc_class_arena_reset();
        ASSERT_EQ(found_by_default, found_by_reader);
        if (!found_by_default) continue;
        EXPECT_EQ(by_default.offset, by_reader.offset);
        EXPECT_EQ(by_default.result, by_reader.result);
        EXPECT_STREQ(by_default.expected, by_reader.expected);
        EXPECT_EQ(by_default.found, by_reader.found);
        EXPECT_STREQ(by_default.message, by_reader.message);
        EXPECT_STREQ(by_default.note ? by_default.note : "(none)",
                     by_reader.note ? by_reader.note : "(none)");
        if (by_reader.note) with_notes++;
    }
    // The sources do reach the notes.
    EXPECT_GT(with_notes, 100);
}

}  // namespace

namespace {

std::string token_text(const token& t, const uint8_t* buf) {
    if (t.start == nullptr) return "-";
    return std::to_string(t.type) + "@" + std::to_string(t.start - buf) + "-" +
           std::to_string(t.end - buf);
}

// Everything a reading of the whole text yields, read by read: each read's
// fields, the places kept of a good statement, and where the reader stands
// after it.
std::string whole_reading(const std::string& text, bool quick, bool library_order, bool places) {
    const uint8_t* buf = (const uint8_t*)text.data();
    statement_reader reader = statement_reader_start(buf, (int)text.size());
    reader.quick = quick;
    reader.library_order = library_order;
    std::vector<statement_place> kept(statement_places_capacity());
    if (places) reader.places = kept.data();
    std::string out;
    statement_read read;
    for (int reads = 0; read_statement(&reader, &read); reads++) {
        if (reads > (int)text.size()) return out + " <stuck>";
        auto field = [&out](const char* name, const std::string& value) {
            out += std::string(" ") + name + " " + value;
        };
        field("result", std::to_string(read.result));
        field("context", std::to_string(read.context));
        field("expected", std::to_string(read.expected));
        field("found", token_text(read.found, buf));
        field("first", token_text(read.first, buf));
        field("last", token_text(read.last, buf));
        field("else", std::to_string(read.else_may_follow));
        field("after", std::to_string(read.after_statement));
        field("related", read.related.type == TOKEN_EOF ? "none" : token_text(read.related, buf));
        field("resume", std::to_string(read.resume_offset));
        field("by", std::to_string(read.resume));
        field("at", std::to_string(read.at.have_token) + " " +
                        std::to_string(read.at.lexer_state.offset) + " " +
                        (read.at.have_token ? token_text(read.at.token, buf) : ""));
        field("statements", std::to_string(read.place_count));
        if (places && read.result == READ_GOOD) {
            for (uint32_t i = 0; i < read.place_count; i++) {
                const statement_place& p = kept[i];
                field("place", std::to_string(p.start) + " " + std::to_string(p.else_offset) + " " +
                                   std::to_string(p.type) + " " + std::to_string(p.constant_start) +
                                   "-" + std::to_string(p.constant_end) + " " +
                                   std::to_string(p.end));
            }
        }
        token_reader after = statement_reader_tokens(&reader);
        field("then", std::to_string(after.have_token) + " " +
                          std::to_string(after.lexer_state.offset) + " " +
                          (after.have_token ? token_text(after.token, buf) : ""));
        field("open", std::to_string(reader.open_ifs) + " " +
                          std::to_string(reader.else_may_follow) +
                          std::to_string(reader.after_statement));
        out += "\n";
    }
    return out;
}

std::string else_chain(int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += "if (1) return 1 else ";
    return text + "return 2";
}

// The quick walk of good statements and the walk token by token read every
// source alike, near the limits too (the quick walk leaves those to the
// other): the same reads, places, and reader after each.
TEST(ReadStatement, QuickWalkReadsAsTheFullWalk) {
    int big = depth_too_large();
    std::string fits = full_tree(big - 1), too_large = full_tree(big);
    std::vector<std::string> texts = {
        "",
        "return 1",
        "if (1) return 2 else return 3\nreturn 4",
        "if (1) if (2) return 3 else return 4 else if (5) return 6 return 7 else return 8",
        "if (1) if (2) return 3 return x else return 4",
        "if (1) return 2 else",
        "if (1 return 2 else return 3",
        "if (1) return 2 else else return 3",
        "if (1) return 2 esle return 3",
        "return 1 ; return 2 @ if (1) return 3",
        nested_ifs(63, "return 1") + " else return 2",
        nested_ifs(64, "return 1 else return 2"),
        nested_ifs(65, "return 1") + " return 2",
        nested_ifs(70, "return x") + " return 2",
        nested_ifs(max_if_nesting, "return 1"),
        nested_ifs(max_if_nesting + 1, "return 1 else return 2"),
        else_chain(70),
        else_chain(max_if_nesting + 1),
        fits,
        too_large + " return 2",
        fits + " " + too_large.substr(0, too_large.size() - 1) + "x return 3",
    };
    soup s = {11};
    for (int round = 0; round < 300; round++) texts.push_back(random_program(&s));
    for (int round = 0; round < 100; round++) {
        texts.push_back(random_source(&s, 1 + (int)below(&s, 60)));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(text.substr(0, 200)) << "\"");
        for (bool library_order : {false, true}) {
            for (bool places : {false, true}) {
                std::string full = whole_reading(text, false, library_order, places);
                ASSERT_EQ(whole_reading(text, true, library_order, places), full)
                    << "library order " << library_order << ", places " << places;
            }
        }
    }
}

// Each statement's end, kept with its places, is where the library's tree of
// it ends, the statements inside it too.
void expect_ends(const uint8_t* buf, const statement* tree, const statement_place** place) {
    const statement_place* p = (*place)++;
    EXPECT_EQ(p->end, statement_end(buf, tree)) << "the statement at " << p->start;
    if (tree->type != STATEMENT_IF_ELSE) return;
    expect_ends(buf, tree->statement_if_else->statement_if, place);
    if (tree->statement_if_else->statement_else) {
        expect_ends(buf, tree->statement_if_else->statement_else, place);
    }
}

TEST(ReadStatement, KeepsTheEndOfEachStatement) {
    soup s = {5};
    std::vector<statement_place> kept(statement_places_capacity());
    std::vector<std::string> texts = {nested_ifs(70, "return 1 else return 2") + " else return 3",
                                      else_chain(80)};
    for (int round = 0; round < 200; round++) texts.push_back(random_program(&s));
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message() << "source \"" << escaped(text.substr(0, 200)) << "\"");
        const uint8_t* buf = (const uint8_t*)text.data();
        int size = (int)text.size();
        for (bool quick : {false, true}) {
            statement_reader reader = statement_reader_start(buf, size);
            reader.quick = quick;
            reader.places = kept.data();
            statement_read read;
            while (read_statement(&reader, &read)) {
                if (read.result != READ_GOOD) continue;
                token_reader tokens = {false, {}, {buf, (int)(read.first.start - buf), size}};
                malloc_class_arena_reset();
                const statement_place* place = kept.data();
                expect_ends(buf, parse_statement(&tokens), &place);
                EXPECT_EQ(place - kept.data(), read.place_count);
            }
            malloc_class_arena_reset();
        }
    }
}

}  // namespace
