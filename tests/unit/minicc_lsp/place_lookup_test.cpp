// What the server looks up at one place of a document a change has left
// unsettled, through the gap and from the reading before the place: for
// every offset of texts changed at random, the statement there and the if of
// an `if` or `else` are those a scan of a full reading's statements finds,
// and the token there, the keywords that may stand there and the place of
// the reading before it those found from the text's start.
#include "statement_at.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "completion.h"
#include "document_edit.h"
#include "escaped_text.h"
#include "source_place.h"
#include "source_tokens.h"

namespace {

// The innermost holder: the last statement in file order that holds offset.
int32_t scanned_statement_at(const minicc_document* d, size_t offset) {
    int32_t found = -1;
    for (size_t i = 0; i < d->statement_count; i++) {
        const minicc_statement* s = &d->statements[i];
        if ((size_t)s->start.offset <= offset && offset <= (size_t)s->end.offset) {
            found = (int32_t)i;
        }
    }
    return found;
}

int32_t scanned_if_of_keyword(const minicc_document* d, uint32_t keyword, size_t offset) {
    for (size_t i = 0; i < d->statement_count; i++) {
        const minicc_statement* s = &d->statements[i];
        if (s->type != MINICC_STATEMENT_IF_ELSE) continue;
        int32_t at = keyword == TOKEN_IF ? s->start.offset : s->else_offset;
        if (at == (int32_t)offset) return (int32_t)i;
    }
    return -1;
}

// Nests, dangling elses, statements that touch, broken ones between,
// comments, line ends of each kind and characters of several bytes.
const char* const pieces[] = {"if (1) ", "if(2)", "return 3", "return 4 ", "else ", "else",
                              "\n",      " ",     "x",        "if (",      ")",     "/*",
                              "*/",      "//",    "\r\n",     "\xc3\xa9",  "retrun"};

std::string random_text(std::mt19937* random, int count) {
    std::string text;
    for (int i = 0; i < count; i++) {
        text += pieces[std::uniform_int_distribution<size_t>(
            0, sizeof pieces / sizeof pieces[0] - 1)(*random)];
    }
    return text;
}

bool same_token(bool found, token t, bool want_found, token want) {
    return found == want_found &&
           (!found || (t.type == want.type && t.start == want.start && t.end == want.end));
}

TEST(place_lookup, through_the_gap_equals_a_scan_from_the_start) {
    for (uint32_t seed = 1; seed <= 3; seed++) {
        std::mt19937 random(seed);
        std::string text = random_text(&random, 80);
        minicc_document* kept = document_open((const uint8_t*)text.data(), text.size());
        ASSERT_NE(kept, nullptr);
        for (int step = 0; step < 150; step++) {
            size_t start = std::uniform_int_distribution<size_t>(0, text.size())(random);
            size_t length = std::uniform_int_distribution<size_t>(
                0, std::min<size_t>(text.size() - start, 8))(random);
            std::string inserted = random_text(&random, 1);
            text.replace(start, length, inserted);
            ASSERT_TRUE(document_change(kept, (const uint8_t*)text.data(), text.size(), start,
                                        start + length, start + inserted.size()));
            minicc_document* full = minicc_parse_document((const uint8_t*)text.data(), text.size());
            ASSERT_NE(full, nullptr);
            const auto* buf = (const uint8_t*)text.data();
            for (size_t offset = 0; offset <= text.size() + 1; offset++) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step << " at "
                                                << offset << " of " << escaped(text));
                ASSERT_EQ(statement_at(kept, offset), scanned_statement_at(full, offset));
                ASSERT_EQ(keywords_at(buf, text.size(), offset, kept),
                          keywords_at(buf, text.size(), offset, nullptr));
                if (offset > text.size()) continue;
                reading_resume from = document_resume_before(kept, offset);
                ASSERT_TRUE(from.place.offset == 0 || (size_t)from.place.offset < offset);
                source_place place = source_place_of(buf, from.place.offset);
                ASSERT_EQ(from.place.line, place.line);
                ASSERT_EQ(from.place.column, place.column);
                token t, want;
                bool found =
                    source_token_at(buf, text.size(), (size_t)from.place.offset, offset, &t);
                ASSERT_TRUE(same_token(found, t,
                                       source_token_at(buf, text.size(), 0, offset, &want), want));
                if (!found) continue;
                size_t at = (size_t)(t.start - buf);
                ASSERT_EQ(if_statement_of_keyword(kept, t.type, at),
                          t.type == TOKEN_IF || t.type == TOKEN_ELSE
                              ? scanned_if_of_keyword(full, t.type, at)
                              : -1);
            }
            minicc_document_free(full);
        }
        EXPECT_EQ(statement_at(kept, SIZE_MAX), -1);
        minicc_document_free(kept);
    }
    EXPECT_EQ(statement_at(nullptr, 0), -1);
    EXPECT_EQ(if_statement_of_keyword(nullptr, TOKEN_IF, 0), -1);
}

}  // namespace
