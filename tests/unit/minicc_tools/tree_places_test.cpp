/*
 * Parses one if statement at a time and checks where its else and the statement after that else
 * begin, both -1 when there is no else.
 */
#include "tree_places.h"

#include <gtest/gtest.h>

#include <string>

#include "ast.h"
#include "malloc.h"
#include "parser.h"

namespace {

// An if without else has no else place; one with it has both offsets.
TEST(TreePlaces, ElsePlaces) {
    const struct {
        const char* text;
        // Byte offsets from the start of the text. In the second case a space at 15 puts "else" at
        // 16 and its branch at 21.
        int else_offset, branch_start;
    } cases[] = {
        {"if (1) return 2", -1, -1},
        {"if (1) return 2 else return 3", 16, 21},
        {"if (1) return 2\n\telse\n\n  return 3", 17, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        const uint8_t* buf = (const uint8_t*)text.data();
        token_reader reader = {false, {}, {buf, 0, (int)text.size()}};
        malloc_class_arena_reset();
        statement* tree = parse_statement(&reader);
        ASSERT_EQ(tree->type, STATEMENT_IF_ELSE);
        else_place place = else_place_of(buf, (int)text.size(), tree->statement_if_else);
        EXPECT_EQ(place.else_offset, c.else_offset);
        EXPECT_EQ(place.branch_start, c.branch_start);
    }
    malloc_class_arena_reset();
}

}  // namespace
