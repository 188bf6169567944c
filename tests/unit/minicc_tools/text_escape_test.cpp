#include "text_escape.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "allocation_fault.h"
#include "stderr_capture.h"

namespace {

// The rule, written out: printable ASCII as it is but for the backslash and
// the single quote, which take a backslash; every other byte \x and two
// lowercase hex digits.
std::string rule(int byte) {
    if (byte == '\\' || byte == '\'') return std::string("\\") + (char)byte;
    if (byte >= 0x20 && byte <= 0x7e) return std::string(1, (char)byte);
    char hex[8];
    snprintf(hex, sizeof hex, "\\x%02x", byte);
    return hex;
}

std::string escaped_by_rule(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) text += rule(c);
    return text;
}

TEST(TextEscape, EveryByte) {
    for (int byte = 0; byte < 256; byte++) {
        char out[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
        int length = escape_byte((uint8_t)byte, out);
        EXPECT_EQ(std::string(out, (size_t)length), rule(byte)) << "byte " << byte;
        EXPECT_EQ(out[length], '#') << "byte " << byte << ": written past its length";
    }
}

TEST(TextEscape, OnAStream) {
    std::string all;
    for (int byte = 0; byte < 256; byte++) all += (char)byte;
    std::string written = stderr_of([&] {
        static stream_writer writer;
        writer = {stderr, 0, nullptr, false, {}};
        write_escaped(&writer, (const uint8_t*)all.data(), (const uint8_t*)all.data() + all.size());
        stream_flush(&writer);
    });
    EXPECT_EQ(written, escaped_by_rule(all));
}

// escape_into: the whole text when its escaped form fits in capacity - 1
// characters; otherwise as many whole escapes as leave room for "...", then
// "...". Never more than capacity - 1 characters and the terminator.
TEST(TextEscape, IntoABufferCutAfterWholeEscapes) {
    const std::string pieces[] = {"a", "\\", "\x80", "'", "\x01z"};
    for (int capacity = 8; capacity <= 40; capacity++) {
        for (const std::string& piece : pieces) {
            std::string text;
            for (int n = 0; n <= 45; n++) {
                SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", " << n
                                                << " pieces of " << escaped_by_rule(piece));
                std::string buffer((size_t)capacity + 8, '#');
                escape_into((const uint8_t*)text.data(), (const uint8_t*)text.data() + text.size(),
                            &buffer[0], capacity);
                ASSERT_EQ(buffer.substr((size_t)capacity), std::string(8, '#'))
                    << "written past the capacity";
                std::string got = buffer.c_str();
                std::string whole = escaped_by_rule(text);
                ASSERT_LE(got.size(), (size_t)capacity - 1);
                if (whole.size() <= (size_t)capacity - 1) {
                    ASSERT_EQ(got, whole);
                } else {
                    ASSERT_GE(got.size(), 3u);
                    ASSERT_EQ(got.substr(got.size() - 3), "...");
                    // A cut after whole escapes: the escapes of a prefix of the
                    // bytes, and as long a one as leaves room for "...".
                    std::string kept = got.substr(0, got.size() - 3);
                    size_t bytes = 0;
                    while (bytes < text.size() &&
                           escaped_by_rule(text.substr(0, bytes)).size() < kept.size()) {
                        bytes++;
                    }
                    ASSERT_EQ(escaped_by_rule(text.substr(0, bytes)), kept);
                    ASSERT_GT(escaped_by_rule(text.substr(0, bytes + 1)).size() + 3,
                              (size_t)capacity - 1);
                }
                text += piece;
            }
        }
    }
}

// The shown copy of a name: its controls escaped, or null with no memory.
TEST(TextEscape, ShownCopyOrNoneWithoutMemory) {
    each_allocation_failing([&](long n) {
        fail_allocation(n);
        char* copy = shown_copy("a\tb\x01.c");
        if (allocation_failed()) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy, "a\\x09b\\x01.c");
        }
        free(copy);
    });
}

}  // namespace
