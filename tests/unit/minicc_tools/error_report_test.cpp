#include "error_report.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "stderr_capture.h"

namespace {

// The report of an error at offset in source, as a string.
std::string report_of(const std::string& source, int offset, const char* file_name = "f.c") {
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    const uint8_t* buf = (const uint8_t*)source.data();
    write_located_error(out, file_name, buf, (int)source.size(), offset,
                        source_place_of(buf, offset), "msg", nullptr, false);
    fclose(out);
    std::string report(text, length);
    free(text);
    return report;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        lines.push_back(text.substr(start, lf - start));
    }
    return lines;
}

// The shown form of one line, written out plainly: where each character
// starts in the source, its text and its columns.
struct piece {
    size_t start;
    std::string text;
    int columns;
};

// The length of a well-formed UTF-8 character at s[i] from U+00A0 up, or 0.
size_t text_character(const std::string& s, size_t i) {
    auto byte = [&](size_t k) { return k < s.size() ? (unsigned char)s[k] : 0u; };
    auto tail = [&](size_t k) { return (byte(k) & 0xc0) == 0x80; };
    unsigned c = byte(i);
    if (c >= 0xc2 && c <= 0xdf && tail(i + 1)) return c == 0xc2 && byte(i + 1) < 0xa0 ? 0 : 2;
    if (c >= 0xe0 && c <= 0xef && tail(i + 1) && tail(i + 2)) {
        if (c == 0xe0 && byte(i + 1) < 0xa0) return 0;   // overlong
        if (c == 0xed && byte(i + 1) >= 0xa0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xf0 && c <= 0xf4 && tail(i + 1) && tail(i + 2) && tail(i + 3)) {
        if (c == 0xf0 && byte(i + 1) < 0x90) return 0;   // overlong
        if (c == 0xf4 && byte(i + 1) >= 0x90) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

std::vector<piece> pieces_of(const std::string& line) {
    std::vector<piece> pieces;
    for (size_t i = 0; i < line.size();) {
        unsigned char c = (unsigned char)line[i];
        size_t length = text_character(line, i);
        if ((c >= 0x20 && c < 0x7f) || c == '\t') {
            pieces.push_back({i, std::string(1, (char)c), 1});
            i++;
        } else if (length) {
            pieces.push_back({i, line.substr(i, length), 1});
            i += length;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            pieces.push_back({i, hex, 4});
            i++;
        }
    }
    return pieces;
}

// Checks the two lines of source and caret that report a one-line source
// at offset against the plain shown form: what is shown is a run of whole
// characters, "..." at each end that is cut, at most 160 bytes of the line
// (all of it when it fits), the caret under offset's character, centred in
// a window cut at both ends.
void check_shown(const std::string& line, int offset) {
    SCOPED_TRACE(testing::Message()
                 << "offset " << offset << " of " << testing::PrintToString(line));
    std::vector<std::string> report = lines_of(report_of(line, offset));
    ASSERT_EQ(report.size(), 3u);
    const std::string gutter = "    1 | ";
    const std::string caret_gutter = "      | ";
    ASSERT_EQ(report[1].substr(0, gutter.size()), gutter);
    ASSERT_EQ(report[2].substr(0, caret_gutter.size()), caret_gutter);
    std::string shown = report[1].substr(gutter.size());
    std::string caret_line = report[2].substr(caret_gutter.size());

    std::vector<piece> pieces = pieces_of(line);
    size_t whole = 0;
    for (const piece& p : pieces) whole += p.text.size();
    // No line here holds a '.', so "..." is a cut.
    ASSERT_EQ(line.find('.'), std::string::npos);
    bool cut_before = shown.compare(0, 3, "...") == 0;
    std::string inner = shown.substr(cut_before ? 3 : 0);
    bool cut_after = inner.size() >= 3 && inner.compare(inner.size() - 3, 3, "...") == 0;
    if (cut_after) inner.resize(inner.size() - 3);
    if (whole <= 160) {
        EXPECT_FALSE(cut_before);
        EXPECT_FALSE(cut_after);
    }
    EXPECT_LE(inner.size(), 160u);

    // inner is the text of pieces [first, last).
    size_t first = 0;
    size_t text_at = 0;
    std::string all;
    for (const piece& p : pieces) all += p.text;
    for (; first < pieces.size(); first++) {
        if (all.compare(text_at, inner.size(), inner) == 0) break;
        text_at += pieces[first].text.size();
    }
    if (!inner.empty()) {
        ASSERT_LT(first, pieces.size()) << "not a run of whole characters";
    }
    size_t last = first;
    for (size_t length = 0; length < inner.size(); last++) length += pieces[last].text.size();
    EXPECT_EQ(cut_before, first > 0);
    EXPECT_EQ(cut_after, last < pieces.size());

    // The caret stands under the character that holds offset.
    size_t at = 0;
    while (at + 1 < pieces.size() && pieces[at + 1].start <= (size_t)offset) at++;
    if ((size_t)offset == line.size()) at = pieces.size();
    ASSERT_GE(at, first);
    ASSERT_LE(at, last);
    std::string expected_caret = cut_before ? "   " : "";
    size_t before = 0;
    for (size_t i = first; i < at; i++) {
        expected_caret +=
            pieces[i].text == "\t" ? "\t" : std::string((size_t)pieces[i].columns, ' ');
        before += pieces[i].text.size();
    }
    EXPECT_EQ(caret_line, expected_caret + "^");
    if (cut_before && cut_after) {
        size_t after = inner.size() - before;
        EXPECT_LE(before > after ? before - after : after - before, 8u) << "not centred";
    }
}

struct line_case {
    const char* name;
    std::string line;
    int offset;
};

// A line of length pieces, each picked at random from choices: no stretch
// of it repeats, so where a shown part comes from is plain.
std::string random_line(std::initializer_list<const char*> choices, int length) {
    std::mt19937 random(length);
    std::string line;
    for (int i = 0; i < length; i++) line += choices.begin()[random() % choices.size()];
    return line;
}

TEST(ErrorReport, ShownLineCases) {
    const std::string letters = random_line({"a", "b", "c", "d", "e", "f", "g", "h"}, 400);
    const line_case cases[] = {
        {"escape sequences", "if (2) \033[2J\033]0;pwned\007 return 3", 7},
        {"a CR inside the line", "if (1)\r return\r x", 16},
        {"a CR at the end, with no line feed", "return\r", 7},
        {"a C1 control", "if (\xc2\x85) return 1", 4},
        {"an invalid byte", "return \xff 1", 7},
        {"UTF-8 before the caret", "if (1) \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 x", 20},
        {"tabs", "\t \tif\t(1)\t\t)", 11},
        {"DEL", "return 1 \x7f", 9},
        {"exactly 160 bytes", letters.substr(0, 160), 100},
        {"161 bytes", letters.substr(0, 161), 100},
        {"long, caret at the start", letters, 0},
        {"long, caret in the middle", letters, 200},
        {"long, caret at the end", letters, 400},
        {"long, caret one before the end", letters, 399},
        {"long escapes", random_line({"\x01", "\x02", "\x1b", "a"}, 300), 150},
        {"long UTF-8", random_line({"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}, 200), 301},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        check_shown(c.line, c.offset);
    }
}

// Random lines of every kind of character, every offset of some.
TEST(ErrorReport, ShownLineRandom) {
    const std::string alphabet[] = {"a",
                                    " ",
                                    "\t",
                                    "\r",
                                    "\x01",
                                    "\x7f",
                                    "\xc3\xa9",
                                    "\xc2\x85",
                                    "\xff",
                                    "\xe2\x82\xac",
                                    "\xf0\x9f\x98\x80",
                                    "\xe2\x82",
                                    "\x80",
                                    "\xed\xa0\x80",
                                    "\xc0\xaf"};
    std::mt19937 random(15);
    for (int round = 0; round < 300; round++) {
        std::string line;
        int length = (int)(random() % 500);
        while ((int)line.size() < length) line += alphabet[random() % std::size(alphabet)];
        for (int k = 0; k < 5; k++) check_shown(line, (int)(random() % (line.size() + 1)));
    }
}

// Nothing a terminal acts on reaches it from the file's name either.
TEST(ErrorReport, FileNameShown) {
    std::vector<std::string> report = lines_of(report_of("x", 0, "a\033[2Jb\tc\xc3\xa9\xc2\x85.c"));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report[0], "a\\x1b[2Jb\\x09c\xc3\xa9\\xc2\\x85.c:1:1: error: msg");
}

// Without a place given, the report counts it: the same text.
TEST(ErrorReport, PlaceCountedWhenNotGiven) {
    const std::string source = "return 1\n\tif (1) \xc3\xa9 x\n";
    const uint8_t* buf = (const uint8_t*)source.data();
    for (int offset : {0, 10, 16, (int)source.size()}) {
        char* text = nullptr;
        size_t length = 0;
        FILE* out = open_memstream(&text, &length);
        write_error_report(out, "f.c", buf, (int)source.size(), offset, "msg", false);
        fclose(out);
        EXPECT_EQ(std::string(text, length), report_of(source, offset)) << "offset " << offset;
        free(text);
    }
}

// A report counted from its offset alone, as write_located_error's with the
// place given.
TEST(ErrorReport, PlaceFromTheOffset) {
    const std::string text = "return 1\n  return x\n";
    const uint8_t* buf = (const uint8_t*)text.data();
    std::string alone = stderr_of([&] {
        write_error_report(stderr, "f.c", buf, (int)text.size(), 18, "the message", false);
    });
    std::string located = stderr_of([&] {
        write_located_error(stderr, "f.c", buf, (int)text.size(), 18, source_place_of(buf, 18),
                            "the message", nullptr, false);
    });
    EXPECT_EQ(alone, located);
    EXPECT_EQ(alone.substr(0, alone.find('\n')), "f.c:2:10: error: the message");
    // A note comes after the report, at the same place.
    std::string noted = stderr_of([&] {
        write_located_error(stderr, "f.c", buf, (int)text.size(), 18, source_place_of(buf, 18),
                            "the message", "the note", false);
    });
    EXPECT_EQ(noted, alone + "f.c:2:10: note: the note\n");
}

// The error limit's line, plain and in colour.
TEST(ErrorReport, TooManyErrors) {
    std::string plain = stderr_of([] { write_too_many_errors(stderr, "f.c", 3, false); });
    EXPECT_EQ(plain, "f.c: error: too many errors, stopping after 3\n");
    std::string colored = stderr_of([] { write_too_many_errors(stderr, "f.c", 3, true); });
    EXPECT_NE(colored, plain);
    std::string bare;
    for (size_t i = 0; i < colored.size(); i++) {
        if (colored[i] == '\x1b') {
            i = colored.find('m', i);
            ASSERT_NE(i, std::string::npos);
            continue;
        }
        bare += colored[i];
    }
    EXPECT_EQ(bare, plain);
}

}  // namespace
