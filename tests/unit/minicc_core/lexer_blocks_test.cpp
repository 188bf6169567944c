// The lexer scans runs of blanks, names and digits 16 bytes at a time where
// 16 remain, and byte by byte near the end of the buffer; a run of tokens
// comes from 64-byte blocks, the last of them copied. These tests hold both
// entries to a plain byte-at-a-time lexer written from the rules of the
// language, on inputs placed so that their last byte is the last one before
// an inaccessible page: a read at index size ends the test with a fault. The
// test command runs them once on each lexer path.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "escaped_text.h"
#include "lexer.h"

namespace {

struct plain_token {
    token_type type;
    int start;
    int end;
};

bool plain_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool plain_letter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool plain_digit(uint8_t c) { return c >= '0' && c <= '9'; }

token_type plain_word_type(const std::string& word) {
    if (word == "int") return TOKEN_INT;
    if (word == "void") return TOKEN_VOID;
    if (word == "return") return TOKEN_RETURN;
    if (word == "if") return TOKEN_IF;
    if (word == "else") return TOKEN_ELSE;
    return TOKEN_IDENTIFIER;
}

plain_token plain_next(const std::string& text, int* offset) {
    int i = *offset;
    int size = (int)text.size();
    while (i < size && plain_blank(text[i])) i++;
    if (i == size) {
        *offset = i;
        return {TOKEN_EOF, size, size};
    }
    int start = i++;
    uint8_t c = text[start];
    token_type type = TOKEN_INVALID;
    switch (c) {
    case '(': type = TOKEN_LPAREN; break;
    case ')': type = TOKEN_RPAREN; break;
    case '{': type = TOKEN_LBRACE; break;
    case '}': type = TOKEN_RBRACE; break;
    case ';': type = TOKEN_SEMICOLON; break;
    default:
        if (plain_letter(c)) {
            while (i < size && (plain_letter(text[i]) || plain_digit(text[i]))) i++;
            type = plain_word_type(text.substr(start, i - start));
        } else if (plain_digit(c)) {
            while (i < size && plain_digit(text[i])) i++;
            type = i < size && plain_letter(text[i]) ? TOKEN_INVALID : TOKEN_CONSTANT;
        }
    }
    *offset = i;
    return {type, start, i};
}

// Two pages reserved; the second is made inaccessible, and each input is
// copied to the end of the first.
struct guarded_buffer {
    uint8_t* pages;
    size_t page;
};

guarded_buffer make_guarded_buffer() {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    void* pages =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return {nullptr, page};
    if (mprotect((uint8_t*)pages + page, page, PROT_NONE) != 0) return {nullptr, page};
    return {(uint8_t*)pages, page};
}

// Lexes text at the very end of the accessible page and compares every token
// with the plain lexer's, then two more calls at the end.
void expect_same_tokens(const guarded_buffer& guarded, const std::string& text) {
    ASSERT_LE(text.size(), guarded.page);
    uint8_t* buf = guarded.pages + guarded.page - text.size();
    std::copy(text.begin(), text.end(), buf);
    lexer_state state = {buf, 0, (int)text.size()};
    int plain_offset = 0;
    for (int n = 0;; n++) {
        plain_token want = plain_next(text, &plain_offset);
        token got = lexer_next_token(&state);
        ASSERT_EQ(got.type, want.type) << "token " << n << " of \"" << escaped(text) << "\"";
        ASSERT_EQ(got.start - buf, want.start)
            << "token " << n << " of \"" << escaped(text) << "\"";
        ASSERT_EQ(got.end - buf, want.end) << "token " << n << " of \"" << escaped(text) << "\"";
        ASSERT_EQ(got.value, 0);
        ASSERT_EQ(state.offset, plain_offset) << "token " << n << " of \"" << escaped(text) << "\"";
        if (want.type == TOKEN_EOF) break;
    }
    token again = lexer_next_token(&state);
    EXPECT_EQ(again.type, TOKEN_EOF) << escaped(text);
    EXPECT_EQ(again.start, buf + text.size()) << escaped(text);

    // The same tokens in runs: a run ends early only after TOKEN_INVALID or
    // TOKEN_EOF, and leaves the cursor where as many single calls do.
    for (int capacity : {1, 63, 64, 512}) {
        static token tokens[512];
        lexer_state runs = {buf, 0, (int)text.size()};
        int offset = 0;
        for (int n = 0;;) {
            int count = lexer_next_tokens(&runs, tokens, capacity);
            ASSERT_GE(count, 1);
            ASSERT_LE(count, capacity);
            plain_token want = {};
            for (int i = 0; i < count; i++, n++) {
                want = plain_next(text, &offset);
                ASSERT_EQ(tokens[i].type, want.type) << "token " << n << " in runs of " << capacity
                                                     << " of \"" << escaped(text) << "\"";
                ASSERT_EQ(tokens[i].start - buf, want.start) << "token " << n << " of " << capacity;
                ASSERT_EQ(tokens[i].end - buf, want.end) << "token " << n << " of " << capacity;
                ASSERT_EQ(tokens[i].value, 0);
                if (i + 1 < count) {
                    ASSERT_GT(tokens[i].type, TOKEN_EOF) << "the run goes on";
                }
            }
            ASSERT_EQ(runs.offset, offset) << "after token " << n << " in runs of " << capacity;
            if (want.type == TOKEN_EOF) break;
        }
    }
}

class LexerBlocks : public testing::Test {
   protected:
    void SetUp() override {
        guarded = make_guarded_buffer();
        ASSERT_NE(guarded.pages, nullptr) << "cannot set up a guard page";
    }
    void TearDown() override {
        if (guarded.pages) munmap(guarded.pages, 2 * guarded.page);
    }
    guarded_buffer guarded = {};
};

// Runs whose length is near the 16-byte block, at the end of the buffer and
// followed by more text, for every kind of run.
TEST_F(LexerBlocks, RunsAroundTheBlockLengthAtTheEndAndInside) {
    const char* const fills[] = {"a", "Z", "_", "7", " ", "\t", "\r\n"};
    const char* const followers[] = {"", ";", " x", "(", "9", "b", "\x80", "="};
    for (const char* fill : fills) {
        for (int length = 1; length <= 50; length++) {
            std::string run;
            while ((int)run.size() < length) run += fill;
            for (const char* follower : followers) {
                SCOPED_TRACE(testing::Message()
                             << "fill \"" << escaped(fill) << "\" length " << length
                             << " follower \"" << escaped(follower) << "\"");
                expect_same_tokens(guarded, run + follower);
                expect_same_tokens(guarded, "x " + run + follower);
                expect_same_tokens(guarded, "1" + run + follower);
            }
        }
    }
}

// Keywords, their neighbours by length and letters, and digit runs that run
// into names, each at the end of the buffer and between other tokens.
TEST_F(LexerBlocks, KeywordsAndNearKeywords) {
    const char* const words[] = {
        "int",    "void",  "return",  "if",    "else", "Int",    "in",      "integer",  "elseif",
        "iff",    "retur", "returns", "voids", "els",  "i",      "e",       "v",        "r",
        "RETURN", "iF",    "_if",     "if_",   "if0",  "int1",   "else_",   "vo1d",     "eLse",
        "ivt",    "ent",   "rnturn",  "yf",    "qnt",  "abcdef", "abcdefg", "abcdefgh",
    };
    for (const char* word : words) {
        SCOPED_TRACE(word);
        expect_same_tokens(guarded, word);
        expect_same_tokens(guarded, std::string("(") + word + ")");
        expect_same_tokens(guarded, std::string("0123456789abcdef ") + word + " 42");
        expect_same_tokens(guarded, std::string("42") + word);
    }
}

// Random texts from an alphabet of every class, with the blanks, names and
// digits that make runs weighted up; a fixed seed keeps the inputs the same.
TEST_F(LexerBlocks, RandomTextsMatchThePlainLexer) {
    static const char alphabet[] =
        "aaaabbzZQ_____0000129      \t\t\r\n\n(){};"
        "\x00\x0b\x0c\x80\xc1\xe1\xff=+#/@[`{";
    const size_t alphabet_size = sizeof alphabet - 1;
    uint64_t state = 0x5eed;
    for (int round = 0; round < 20000; round++) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        int length = (int)((state >> 33) % 120);
        std::string text;
        for (int i = 0; i < length; i++) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            text += alphabet[(state >> 33) % alphabet_size];
        }
        expect_same_tokens(guarded, text);
        if (HasFatalFailure()) return;
    }
}

// The lexer reads nothing at or past size: a buffer that ends mid-name, or
// a size smaller than the bytes in memory, stops at size.
TEST_F(LexerBlocks, SizeBoundsTheScanNotTheBytes) {
    const char text[] = "returning 12345678901234567890 abcdefghijklmnopqrstuvwxyz";
    for (int size = 0; size <= (int)sizeof text - 1; size++) {
        SCOPED_TRACE(size);
        expect_same_tokens(guarded, std::string(text, size));
    }
}

// Runs longer than a block, and tokens across the boundaries of the blocks
// that a run is cut into.
TEST_F(LexerBlocks, TokensAcrossBlocks) {
    const char* const units[] = {"abc ", "if(", "1234567;", "return 0;\n", "\t\t", "x9 ", "else{"};
    for (const char* unit : units) {
        std::string text;
        for (int length = 0; text.size() < 3000; length++) {
            text += unit;
            if (length % 7 == 0) text += std::string(length % 70, 'q');
        }
        for (size_t cut = 1; cut < text.size(); cut += 13) {
            SCOPED_TRACE(testing::Message() << "unit \"" << escaped(unit) << "\" cut " << cut);
            expect_same_tokens(guarded, text.substr(0, cut));
            if (HasFatalFailure()) return;
        }
    }
}

// Which path runs is chosen once and can be forced for a test, to a path this
// build and this processor have and to no other.
TEST(LexerPaths, ForcingTakesOnlySupportedPaths) {
    lexer_path chosen = lexer_active_path();
    EXPECT_TRUE(lexer_path_supported(chosen));
    EXPECT_TRUE(lexer_path_supported(LEXER_PATH_SCALAR));
    for (lexer_path path : {LEXER_PATH_SCALAR, LEXER_PATH_SSE2, LEXER_PATH_AVX2, (lexer_path)7}) {
        SCOPED_TRACE(lexer_path_name(path));
        bool supported = lexer_path_supported(path);
        EXPECT_EQ(lexer_force_path(path), supported);
        EXPECT_EQ(lexer_active_path(), supported ? path : chosen);
        ASSERT_TRUE(lexer_force_path(chosen));
    }
#if !defined(__x86_64__)
    EXPECT_FALSE(lexer_path_supported(LEXER_PATH_SSE2));
    EXPECT_FALSE(lexer_path_supported(LEXER_PATH_AVX2));
#endif
    EXPECT_STREQ(lexer_path_name(LEXER_PATH_SCALAR), "scalar");
    EXPECT_STREQ(lexer_path_name(LEXER_PATH_SSE2), "sse2");
    EXPECT_STREQ(lexer_path_name(LEXER_PATH_AVX2), "avx2");
}

}  // namespace
