// A document kept through changes equals a full reading of the text after
// each of them: statements, errors, fixes, related places, tokens and every
// place.
#include "document_edit.h"

#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "allocation_fault.h"
#include "document_difference.h"
#include "document_store.h"
#include "escaped_text.h"
#include "memory_limit.h"
#include "source_place.h"

namespace {

// The difference between the kept document and a full reading of text:
// read through the gap as the change left it, and then, with settle, in the
// public arrays once settled.
std::string against_full_reading(minicc_document* kept, const std::string& text,
                                 bool settle = true) {
    minicc_document* full = minicc_parse_document((const uint8_t*)text.data(), text.size());
    std::string difference = document_difference(kept, full, true);
    if (difference.empty() && settle) {
        document_settle(kept);
        difference = document_difference(kept, full);
    }
    minicc_document_free(full);
    return difference;
}

struct edit {
    size_t start;
    size_t length;  // bytes replaced
    std::string text;
};

// Applies one edit to text and to the document over it.
bool apply(minicc_document* document, std::string* text, const edit& e) {
    text->replace(e.start, e.length, e.text);
    return document_change(document, (const uint8_t*)text->data(), text->size(), e.start,
                           e.start + e.length, e.start + e.text.size());
}

// Cases where a change reaches past the statement it is in: the reading
// before it looked at its bytes, or the one after it starts in another state.
struct edit_case {
    const char* name;
    const char* text;
    edit change;
};

const edit_case edit_cases[] = {
    {"a constant grows into letters", "return 1\nreturn 2\n", {8, 0, "x"}},
    {"the letters go again", "return 1x\nreturn 2\n", {8, 1, ""}},
    {"a blank before a ';' changes its fix", "return 1;x\n", {8, 0, " "}},
    {"an else joins the if before it", "if (1) return 2\nreturn 3\n", {16, 0, "else "}},
    {"the else goes", "if (1) return 2\nelse return 3\n", {16, 5, ""}},
    {"a broken if leaves an if open for a stray else",
     "if (1) if (2) return x\nelse return 3\nreturn 4\n",
     {21, 1, "5"}},
    {"a comment opens over statements", "return 1\nreturn 2\nreturn 3 */ return 4\n", {9, 0, "/*"}},
    {"the comment closes", "/* return 1\nreturn 2 */ return 3\n", {20, 2, ""}},
    {"a line comment", "return 1\nreturn 2\n", {9, 0, "// "}},
    {"a line feed ends a broken statement", "if (1 x y return 2\n", {6, 0, "\n"}},
    {"a CR LF pair is split", "return 1\r\nreturn 2\r\n", {9, 0, "x"}},
    {"an astral character where a statement starts",
     "return 1\nreturn 2\n",
     {9, 0, "\xf0\x9f\x98\x80"}},
    {"half an astral character", "return 1 \xf0\x9f\x98\x80\nreturn 2\n", {10, 2, ""}},
    {"typing at the end", "return 1", {8, 0, "2"}},
    {"typing a statement at the end", "return 1\n", {9, 0, "if"}},
    {"everything goes", "if (1) return 2 else return 3\n", {0, 30, ""}},
    {"blanks go before the first statement", "   return 1\n", {0, 2, ""}},
    {"into an empty text", "", {0, 0, "return 1\n"}},
    {"a line joined to the one before moves its columns",
     "return 1\n  return 2 return 3\n",
     {8, 1, ""}},
    {"digits run into the name after them", "return 4 x\n", {8, 1, ""}},
    {"'int' followed by a name and '('", "int main\n(\n", {11, 0, "x"}},
    {"'int', then a name and '(' read apart", "int\nmain\n(\n", {9, 1, "x"}},
    {"a line joined to the errors after it moves their columns",
     "return 1\n  x return y retrun 3\nreturn z\n",
     {8, 1, ""}},
    {"a line joined to an error's fix before it moves the fix's column",
     "return 1\n  if (1\nreturn 2\n",
     {8, 1, ""}},
    // The lines of the readings are not kept but counted from the records.
    {"a line feed before a broken statement whose error is on a later line",
     "return 1 \nif (1)\nreturn x\nreturn y\n",
     {8, 0, "\n"}},
    {"a change in a broken statement a line below its start",
     "return 1\nif (1)\nreturn x\nreturn 2\n",
     {24, 0, "y"}},
    {"a line feed in a broken statement before its error",
     "return 1\n\n\n\n\n\n\n\n\nif (1) return x\nreturn 2\n",
     {23, 0, "\n"}},
    {"a change in a broken statement after broken ones",
     "x\ny\n\nif (1)\nreturn z\nreturn 2\n",
     {20, 0, "z"}},
};

void PrintTo(const edit_case& c, std::ostream* out) { *out << c.name; }

class document_edit_cases : public ::testing::TestWithParam<edit_case> {};

TEST_P(document_edit_cases, equals_a_full_reading) {
    const edit_case& c = GetParam();
    std::string text = c.text;
    minicc_document* document = document_open((const uint8_t*)text.data(), text.size());
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(apply(document, &text, c.change));
    EXPECT_EQ(against_full_reading(document, text), "") << escaped(text);
    minicc_document_free(document);
}

INSTANTIATE_TEST_SUITE_P(edits, document_edit_cases, ::testing::ValuesIn(edit_cases),
                         [](const ::testing::TestParamInfo<edit_case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; p++) {
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             }
                             return name;
                         });

// What random texts are made of: the language, the mistakes people make,
// line ends of every kind, comments, and characters of one to four bytes.
const char* const pieces[] = {
    "if",         "(",
    ")",          "1",
    "42",         "return",
    "else",       " ",
    "\n",         "\r\n",
    "\r",         "\t",
    "x",          "retrun",
    "If",         ";",
    "/*",         "*/",
    "//",         "#",
    "{",          "}",
    "int",        "main",
    "(void)",     "while",
    "-",          "0x10",
    "\xc3\xa9",   "\xf0\x9f\x98\x80",
    "\xff",       "if (1) ",
    "return 2\n", "else return 3\n",
    "if (",
};

std::string random_text(std::mt19937* random, int pieces_count) {
    std::uniform_int_distribution<size_t> piece(0, sizeof pieces / sizeof pieces[0] - 1);
    std::string text;
    for (int i = 0; i < pieces_count; i++) text += pieces[piece(*random)];
    return text;
}

// Thousands of edits of every size at every place, each checked against a
// full reading: inserts, deletes and replaces across statement boundaries,
// inside line ends and characters.
TEST(document_edit, random_edits_equal_a_full_reading) {
    for (uint32_t seed = 1; seed <= 6; seed++) {
        std::mt19937 random(seed);
        std::string text = random_text(&random, 300);
        minicc_document* document = document_open((const uint8_t*)text.data(), text.size());
        ASSERT_NE(document, nullptr);
        for (int step = 0; step < 800; step++) {
            edit e;
            e.start = std::uniform_int_distribution<size_t>(0, text.size())(random);
            size_t longest = std::min<size_t>(text.size() - e.start, step % 50 == 0 ? 200 : 12);
            e.length = std::uniform_int_distribution<size_t>(0, longest)(random);
            e.text = random_text(&random, std::uniform_int_distribution<int>(0, 3)(random));
            std::string before = text;
            ASSERT_TRUE(apply(document, &text, e));
            // Settling after some changes only: the gap also moves over
            // several changes in a row.
            std::string difference =
                against_full_reading(document, text, step % 3 == 0 || step == 799);
            ASSERT_EQ(difference, "")
                << "seed " << seed << " step " << step << ": " << escaped(before) << " with ["
                << e.start << ", +" << e.length << ") replaced by " << escaped(e.text);
        }
        minicc_document_free(document);
    }
}

// Many errors on both sides of each change, the gap left where the change
// put it: the errors after it are read through the gap, their places shifted
// by every change since they went there, and equal a full reading's.
TEST(document_edit, edits_among_many_errors_equal_a_full_reading) {
    std::string text;
    for (int i = 0; i < 400; i++) text += i % 3 ? "return x\n" : "if (1) return 2\n";
    minicc_document* document = document_open((const uint8_t*)text.data(), text.size());
    ASSERT_NE(document, nullptr);
    std::mt19937 random(11);
    for (int step = 0; step < 600; step++) {
        edit e;
        // Mostly near the last change, as typing goes, and now and then
        // anywhere.
        size_t near = step % 20 == 0 ? text.size() / 2 : text.size() * (size_t)(step % 7) / 7;
        e.start =
            std::min(text.size(), near + std::uniform_int_distribution<size_t>(0, 40)(random));
        e.length = std::uniform_int_distribution<size_t>(
            0, std::min<size_t>(text.size() - e.start, 10))(random);
        // No comment, which could hide the errors after it.
        const char* const typed[] = {"x",    " ", "\n",    "\r\n",   "return ", "1",
                                     "if (", ")", "else ", "retrun", "\xc3\xa9"};
        e.text = typed[std::uniform_int_distribution<size_t>(0, 10)(random)];
        std::string before = text;
        ASSERT_TRUE(apply(document, &text, e));
        ASSERT_GT(document->error_count, 100u);
        ASSERT_EQ(against_full_reading(document, text, step % 50 == 49), "")
            << "step " << step << ": [" << e.start << ", +" << e.length << ") of "
            << escaped(before.substr(e.start > 20 ? e.start - 20 : 0, 60)) << " replaced by "
            << escaped(e.text);
    }
    minicc_document_free(document);
}

// Deep nests: past the nesting limit the readings start inside a nest.
TEST(document_edit, edits_in_a_nest_past_the_limit_equal_a_full_reading) {
    std::string text;
    for (int i = 0; i < 1100; i++) text += "if (1) ";
    text += "return 2\nreturn 3\n";
    minicc_document* document = document_open((const uint8_t*)text.data(), text.size());
    ASSERT_NE(document, nullptr);
    std::mt19937 random(7);
    for (int step = 0; step < 60; step++) {
        edit e;
        e.start = std::uniform_int_distribution<size_t>(0, text.size())(random);
        e.length = std::uniform_int_distribution<size_t>(
            0, std::min<size_t>(8, text.size() - e.start))(random);
        e.text = random_text(&random, 1);
        ASSERT_TRUE(apply(document, &text, e));
        ASSERT_EQ(against_full_reading(document, text), "") << "step " << step;
    }
    minicc_document_free(document);
}

// A document read whole holds room for a few records more than it has; a
// paste between its records grows each array by a little, not twice over:
// the records after the gap move to the array's new end, and the pages the
// gap passes stay in memory.
TEST(document_edit, a_paste_between_records_grows_the_arrays_by_little) {
    const std::string unit = "if (1) return 2 else return 3\nreturn x\n";
    std::string text;
    for (int i = 0; i < 4000; i++) text += unit;
    minicc_document* document = document_open((const uint8_t*)text.data(), text.size());
    ASSERT_NE(document, nullptr);
    const auto* store = (const document_store*)document;
    struct array {
        const char* name;
        size_t capacity;
        size_t count;
    };
    auto arrays = [&]() -> std::vector<array> {
        size_t errors = store->error_front + store->error_back;
        return {{"statements", store->statement_capacity, document->statement_count},
                {"entries", store->entry_capacity, store_entry_count(store)},
                {"errors", store->error_capacity, errors},
                {"extras", store->extras_capacity, errors}};
    };
    for (const array& a : arrays()) EXPECT_LE(a.capacity, a.count + 64) << a.name;
    std::string pasted;
    for (int i = 0; i < 500; i++) pasted += unit;
    ASSERT_TRUE(apply(document, &text, {text.size() / 2, 0, pasted}));
    ASSERT_TRUE(apply(document, &text, {text.size() / 3, 0, pasted}));
    for (const array& a : arrays()) EXPECT_LE(a.capacity, a.count + a.count / 32 + 64) << a.name;
    EXPECT_EQ(against_full_reading(document, text), "");
    minicc_document_free(document);
}

// A change whose reading runs out of memory says so, and the document can
// still be freed.
TEST(document_edit_death, memory_running_out_in_a_change) {
    if (!address_space_is_limitable) GTEST_SKIP() << "the address space cannot be limited";
    EXPECT_EXIT(
        {
            std::string text = "return 1\n";
            minicc_document* document = document_open((const uint8_t*)text.data(), text.size());
            std::string inserted;
            for (int i = 0; i < (1 << 20); i++) inserted += "if (1 return 2\n";
            text.insert(0, inserted);
            limit_address_space(16u << 20);
            bool changed = document_change(document, (const uint8_t*)text.data(), text.size(), 0, 0,
                                           inserted.size());
            minicc_document_free(document);
            fprintf(stderr, "%s", changed ? "changed" : "no memory");
            exit(0);
        },
        testing::ExitedWithCode(0), "^no memory$");
}

// Memory running out at any one allocation of a change that adds many errors
// between old ones: the change says so, and the errors it leaves listed are
// whole (each message still readable, for the sanitizer) until the document
// is freed; with none failing, the change equals a full reading.
TEST(document_edit, each_allocation_failing_in_a_change) {
    std::string inserted;
    for (int i = 0; i < 100; i++) inserted += "return x\n";
    // Between old errors, and after the last one.
    for (size_t at : {2, 20}) {
        each_allocation_failing([&](long n) {
            SCOPED_TRACE(testing::Message() << "inserted at " << at);
            std::string text = "x\nreturn 1\nretrun 3\n";
            minicc_document* document = document_open((const uint8_t*)text.data(), text.size());
            ASSERT_NE(document, nullptr);
            fail_allocation(n);
            bool changed = apply(document, &text, {at, 0, inserted});
            if (!allocation_failed()) {
                // Past the change's allocations: the checks below get theirs.
                fail_allocation(-1);
                EXPECT_TRUE(changed);
                EXPECT_EQ(against_full_reading(document, text), "");
            } else {
                EXPECT_FALSE(changed);
                size_t listed = 0;
                for (size_t i = 0; i < document->error_count; i++) {
                    listed += strlen(document_error(document, i, nullptr).message) > 0;
                }
                EXPECT_EQ(listed, document->error_count);
            }
            minicc_document_free(document);
        });
    }
}

// Memory running out at any one allocation of a whole reading: the
// document is null, but where it is the trim at the end that finds none,
// which leaves the arrays as large as they were, and the document whole.
TEST(document_edit, each_allocation_failing_in_a_whole_reading) {
    std::string text;
    for (int i = 0; i < 300; i++) text += "return 1\nreturn x\n";
    minicc_document* want = minicc_parse_document((const uint8_t*)text.data(), text.size());
    ASSERT_NE(want, nullptr);
    int untrimmed = 0;
    each_allocation_failing([&](long n) {
        fail_allocation(n);
        minicc_document* document = document_open((const uint8_t*)text.data(), text.size());
        bool failed = allocation_failed();
        // Past the reading's allocations: the checks below get theirs.
        if (!failed) fail_allocation(-1);
        if (document) {
            untrimmed += failed;
            EXPECT_EQ(document_difference(document, want), "");
        } else {
            EXPECT_TRUE(failed);
        }
        minicc_document_free(document);
    });
    // The statements', the entries' and the errors' two arrays.
    EXPECT_EQ(untrimmed, 4);
    minicc_document_free(want);
}

// A text past what a place can count is refused before it is read.
TEST(document_edit, a_text_past_int32_max_is_refused) {
    std::string text = "return 1\n";
    minicc_document* document = document_open((const uint8_t*)text.data(), text.size());
    ASSERT_NE(document, nullptr);
    size_t huge = (size_t)INT32_MAX + 1;
    EXPECT_EQ(document_open((const uint8_t*)text.data(), huge), nullptr);
    EXPECT_FALSE(document_change(document, (const uint8_t*)text.data(), huge, 0, 0, 0));
    minicc_document_free(document);
}

// A stretch read from the start of any reading of a text, in the reader's
// state there, is that text's reading from there: the same readings in the
// same states, the same statements and errors, up to where it stops (a
// reading at or after stop is not read, its state kept). The texts leave ifs
// open for stray elses, and errors whose messages look past the stretch.
TEST(document_edit, a_span_read_from_a_reading_s_state_is_the_text_s_reading) {
    const char* texts[] = {
        "if (1) if (2) retrn\nreturn 1\nelse return 2\nelse return 3\nelse return 4\n",
        "if (1) if (2) return 3\nelse return 4 else x\nif (1) (\nreturn 5\nelse\n",
        "return 1;if (2) return 3 x ) 18if return 4\n/* return 5 */ return 6\n",
        "if (1) return 2\n\nelse if (3 return 4\nelse else return 5 \xc3\xa9 return 6",
    };
    auto state = [](read_entry e) {
        return std::to_string(e.position) + ":" + std::to_string(e.open_ifs) +
               std::to_string(e.else_may_follow) + std::to_string(e.after_statement);
    };
    auto error_text = [](const minicc_error& e) {
        return std::to_string(e.place.offset) + ":" + std::to_string(e.place.line) + ":" +
               std::to_string(e.place.column) + " " + e.message;
    };
    for (const char* text : texts) {
        size_t size = strlen(text);
        minicc_document* full = minicc_parse_document((const uint8_t*)text, size);
        const auto* store = (const document_store*)full;
        size_t count = store_entry_count(store);
        for (size_t k = 0; k < count; k++) {
            read_entry from = store_entry(store, k);
            size_t last = k + 2 < count ? k + 2 : count - 1;
            int32_t stop = store_entry(store, last).position;
            int line = source_place_of((const uint8_t*)text, from.position).line;
            reading_resume resume = {{from.position, line, 1},
                                     from.open_ifs,
                                     (bool)from.else_may_follow,
                                     (bool)from.after_statement};
            minicc_document* span = document_read_span((const uint8_t*)text, size, &resume,
                                                       last > k ? stop : INT32_MAX);
            ASSERT_NE(span, nullptr);
            const auto* read = (const document_store*)span;
            std::string want, got;
            size_t statements = 0, errors = 0;
            for (size_t i = k; i <= last; i++) {
                read_entry e = store_entry(store, i);
                want += state(e) + " ";
                if (i < last) {
                    statements += e.kind == ENTRY_GOOD;
                    errors += e.kind == ENTRY_ERROR;
                }
            }
            for (size_t i = 0; i < store_entry_count(read); i++) {
                got += state(store_entry(read, i)) + " ";
            }
            EXPECT_EQ(got, want) << escaped(text) << " from reading " << k;
            ASSERT_EQ(span->error_count, errors) << escaped(text) << " from reading " << k;
            size_t first_error = 0;
            for (size_t i = 0; i < k; i++) first_error += store_entry(store, i).kind == ENTRY_ERROR;
            for (size_t i = 0; i < errors; i++) {
                const minicc_error& a = span->errors[i];
                const minicc_error& b = full->errors[first_error + i];
                EXPECT_EQ(error_text(a), error_text(b)) << escaped(text) << " from reading " << k;
            }
            size_t tops = 0;
            for (size_t i = 0; i < span->statement_count; i++)
                tops += span->statements[i].parent < 0;
            EXPECT_EQ(tops, statements) << escaped(text) << " from reading " << k;
            minicc_document_free(span);
        }
        minicc_document_free(full);
    }
}

}  // namespace
