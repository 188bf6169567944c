#include "message_output.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "escaped_text.h"

namespace {

std::string sent(const message_output* out) {
    return std::string(message_output_data(out), message_output_size(out));
}

// The same string written into the room reserved at the output's end and
// escaped there, after before.
std::string escaped_in_place(const std::string& before, const std::string& bytes) {
    message_output out = message_output_start();
    // Nothing is appended to a block not made yet: memcpy into null is
    // undefined, even of no bytes.
    if (!before.empty()) append_bytes(&out, before.data(), before.size());
    append_text(&out, "\"");
    char* room = reserve_bytes(&out, bytes.size());
    if (!bytes.empty()) memcpy(room, bytes.data(), bytes.size());
    escape_json_string_body_in_place(&out, bytes.size());
    append_text(&out, "\"");
    std::string text = sent(&out).substr(before.size());
    message_output_release(&out);
    return text;
}

// The JSON string of bytes, appended; escaped in place and measured it is
// the same.
std::string json_string_of(const std::string& bytes) {
    message_output out = message_output_start();
    append_json_string(&out, bytes.data(), bytes.size());
    std::string text = sent(&out);
    message_output_release(&out);
    EXPECT_EQ(escaped_in_place("", bytes), text);
    EXPECT_EQ(json_string_body_length(bytes.data(), bytes.size()), text.size() - 2);
    return text;
}

// Each kind of byte a string may hold: what JSON must escape, UTF-8 as it
// is, and each way a sequence can be ill-formed, one U+FFFD for the longest
// start of a sequence, the byte that breaks it read anew.
TEST(MessageOutput, JsonStringsEscapeWhatJsonNeedsAndReplaceIllFormedUtf8) {
    const char* const fffd = "\xef\xbf\xbd";
    const struct {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"return 1", "\"return 1\""},
        {"\"\\/", "\"\\\"\\\\/\""},
        {std::string("\b\t\n\f\r\x00\x01\x1f", 8), "\"\\b\\t\\n\\f\\r\\u0000\\u0001\\u001f\""},
        {"\x7f", "\"\x7f\""},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc2\x80",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc2\x80\""},
        {"a\x80z", std::string("\"a") + fffd + "z\""},         // a stray continuation
        {"\xc0\x80", std::string("\"") + fffd + fffd + "\""},  // an overlong lead, alone
        {"\xe0\x80\x80", std::string("\"") + fffd + fffd + fffd + "\""},
        {"\xed\xa0\x80", std::string("\"") + fffd + fffd + fffd + "\""},  // a surrogate
        {"\xf4\x90\x80\x80", std::string("\"") + fffd + fffd + fffd + fffd + "\""},
        {"\xf0\x9f\x98", std::string("\"") + fffd + "\""},    // cut at the end
        {"\xf0\x9f\x98z", std::string("\"") + fffd + "z\""},  // cut by an ASCII byte
        {"\xe2\x82\xf0\x9f\x98\x80", std::string("\"") + fffd + "\xf0\x9f\x98\x80\""},
        {"\xf5\xff", std::string("\"") + fffd + fffd + "\""},
        {"\xc3", std::string("\"") + fffd + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped(c.bytes));
        EXPECT_EQ(json_string_of(c.bytes), c.json);
    }
}

// The strings are those nlohmann's writer would make with invalid UTF-8
// replaced, byte for byte, for strings of any bytes: the answers stay the
// bytes they were, and parse back to the same text where it is UTF-8.
TEST(MessageOutput, JsonStringsAreThoseOfNlohmannForAnyBytes) {
    std::mt19937 random(20);
    // Bytes drawn mostly from those that start or continue sequences.
    const uint8_t pool[] = {'a',  '"',  '\\', '\n', 0x00, 0x1f, 0x7f, 0x80, 0x8f,
                            0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc2, 0xdf, 0xe0, 0xe1,
                            0xed, 0xef, 0xf0, 0xf1, 0xf4, 0xf5, 0xff};
    for (int round = 0; round < 20000; round++) {
        std::string bytes;
        size_t length = random() % 12;
        for (size_t i = 0; i < length; i++) bytes += (char)pool[random() % sizeof pool];
        std::string expected =
            nlohmann::json(bytes).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        ASSERT_EQ(json_string_of(bytes), expected) << escaped(bytes);
    }
}

// A string escaped where it lies, its escape longer than the block's room:
// the block grows (and may move) under it, and the bytes before it stay.
TEST(MessageOutput, AStringEscapedInPlaceGrowsTheBlock) {
    std::string bytes;
    for (int i = 0; i < 40000; i++) bytes += i % 3 ? "a\n" : "\x01\xc3";
    std::string appended = json_string_of(bytes);
    EXPECT_GT(appended.size(), (size_t)1 << 17);
    const std::string before(65000, 'b');
    EXPECT_EQ(escaped_in_place(before, bytes), appended);
}

TEST(MessageOutput, Numbers) {
    const struct {
        uint64_t n;
        const char* text;
    } cases[] = {
        {0, "0"},
        {9, "9"},
        {10, "10"},
        {99, "99"},
        {100, "100"},
        {1000000, "1000000"},
        {UINT32_MAX, "4294967295"},
        {(uint64_t)UINT32_MAX + 1, "4294967296"},
        {10000000000000000000u, "10000000000000000000"},
        {UINT64_MAX, "18446744073709551615"},
    };
    for (const auto& c : cases) {
        message_output out = message_output_start();
        append_decimal(&out, c.n);
        EXPECT_EQ(sent(&out), c.text);
        message_output_release(&out);
    }
    message_output out = message_output_start();
    append_signed(&out, INT64_MIN);
    append_text(&out, " ");
    append_signed(&out, -1);
    EXPECT_EQ(sent(&out), "-9223372036854775808 -1");
    message_output_release(&out);
}

// Each message gets its header, whether it comes first or after others, and
// a body larger than the block's first size grows it; a message that finds
// no memory is taken back whole, and those before it stay.
TEST(MessageOutput, MessagesAreFramedAndOneWithoutMemoryIsTakenBack) {
    message_output out = message_output_start();
    const std::string big(300000, 'x');
    const std::string bodies[] = {"{}", big, "[1]"};
    std::string expected;
    for (const std::string& body : bodies) {
        message_begin(&out);
        append_bytes(&out, body.data(), body.size());
        EXPECT_TRUE(message_end(&out));
        expected += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    EXPECT_EQ(sent(&out), expected);

    message_begin(&out);
    append_text(&out, "{\"partial\":");
    EXPECT_EQ(reserve_bytes(&out, SIZE_MAX / 2 + 1), nullptr);
    append_text(&out, "1}");
    EXPECT_FALSE(message_end(&out));
    EXPECT_EQ(sent(&out), expected);

    // Cleared, the block takes messages anew from its start.
    message_output_clear(&out);
    EXPECT_EQ(sent(&out), "");
    message_begin(&out);
    append_text(&out, "null");
    EXPECT_TRUE(message_end(&out));
    EXPECT_EQ(sent(&out), "Content-Length: 4\r\n\r\nnull");
    message_output_release(&out);
}

}  // namespace
