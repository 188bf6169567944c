#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

struct utf8_case {
    std::string bytes;
    int length;
    uint32_t code_point;
};

TEST(Utf8Sequence, WellFormedAndNot) {
    const utf8_case cases[] = {
        {"\xc3\xa9", 2, 0xe9},             // é
        {"\xc2\x80", 2, 0x80},             // the first C1 control
        {"\xe2\x82\xac", 3, 0x20ac},       // €
        {"\xf0\x9f\x98\x80", 4, 0x1f600},  // an astral character
        {"\xf4\x8f\xbf\xbf", 4, 0x10ffff},
        {"a", 0, 0},                 // ASCII is no sequence
        {"\xc3", 0, 0},              // cut short by the end
        {"\xc3(", 0, 0},             // not a continuation byte
        {"\xc0\xaf", 0, 0},          // overlong '/'
        {"\xe0\x80\xaf", 0, 0},      // overlong '/'
        {"\xed\xa0\x80", 0, 0},      // a surrogate
        {"\xf4\x90\x80\x80", 0, 0},  // above U+10FFFF
        {"\x80", 0, 0},              // a stray continuation byte
        {"\xff", 0, 0},
    };
    for (const utf8_case& c : cases) {
        const auto* p = (const uint8_t*)c.bytes.data();
        uint32_t code_point = 0;
        EXPECT_EQ(utf8_sequence(p, p + c.bytes.size(), &code_point), c.length) << c.bytes;
        if (c.length) {
            EXPECT_EQ(code_point, c.code_point) << c.bytes;
        }
    }
}

TEST(Utf8Sequence, StopsAtTheEndGiven) {
    const uint8_t bytes[] = {0xe2, 0x82, 0xac};
    uint32_t code_point = 0;
    EXPECT_EQ(utf8_sequence(bytes, bytes + 2, &code_point), 0);
    EXPECT_EQ(utf8_sequence(bytes, bytes, &code_point), 0);
}
