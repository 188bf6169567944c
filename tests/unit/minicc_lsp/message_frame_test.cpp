/*
 * Checks how frame_scan reads one Content-Length framed message from the start of a byte buffer. A
 * table gives buffers with the status each must yield, and with either the place of the body or a
 * part of the problem text. A second test feeds one message in growing prefixes, as a reader would
 * see it arrive.
 */
#include "message_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct frame_case {
    std::string bytes;
    frame_status status;
    // Counted from the first byte of the buffer: "Content-Length: 2" is 17 bytes and CR LF CR LF 4
    // more, so the body starts at 21. Rows with FRAME_BROKEN leave both numbers unchecked.
    size_t body_start;
    size_t body_length;
    const char* problem;  // a part of it, for FRAME_BROKEN
};

TEST(MessageFrame, Scan) {
    // The limits are tested at their edge: 67108864 (64 MiB) is accepted and one more is refused.
    // 184467440737095516160 is ten times 2^64, so a 64-bit sum that wrapped would arrive at 0 and
    // look valid.
    const frame_case cases[] = {
        {"Content-Length: 2\r\n\r\n{}", FRAME_MESSAGE, 21, 2, nullptr},
        {"Content-Length: 2\r\n\r\n{}Content-Length", FRAME_MESSAGE, 21, 2, nullptr},
        {"content-length:2\n\n{}", FRAME_MESSAGE, 18, 2, nullptr},
        {"Content-Length: \t0 \r\n\r\n", FRAME_MESSAGE, 23, 0, nullptr},
        {"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 1\r\n\r\nx",
         FRAME_MESSAGE, 78, 1, nullptr},
        {"", FRAME_MORE, 0, 0, nullptr},
        {"Content-Len", FRAME_MORE, 0, 0, nullptr},
        {"Content-Length: 2\r\n", FRAME_MORE, 0, 0, nullptr},
        {"Content-Length: 5\r\n\r\n{}", FRAME_MORE, 21, 5, nullptr},
        {"Content-Length: 67108864\r\n\r\n", FRAME_MORE, 28, 67108864, nullptr},
        {"\r\n{}", FRAME_BROKEN, 0, 0, "no Content-Length"},
        {"Content-Type: x\r\n\r\n{}", FRAME_BROKEN, 0, 0, "no Content-Length"},
        {"Content-Length: 1x\r\n\r\n", FRAME_BROKEN, 0, 0, "not a number"},
        {"Content-Length: -1\r\n\r\n", FRAME_BROKEN, 0, 0, "not a number"},
        {"Content-Length: 0x10\r\n\r\n", FRAME_BROKEN, 0, 0, "not a number"},
        {"Content-Length: \r\n\r\n", FRAME_BROKEN, 0, 0, "not a number"},
        {"Content-Length: 1 2\r\n\r\n", FRAME_BROKEN, 0, 0, "not a number"},
        {"Content-Length: 67108865\r\n\r\n", FRAME_BROKEN, 0, 0, "over 64 MiB"},
        {"Content-Length: 184467440737095516160\r\n", FRAME_BROKEN, 0, 0, "over 64 MiB"},
        {"Content-Length: 1\r\nContent-Length: 1\r\n\r\nx", FRAME_BROKEN, 0, 0,
         "two Content-Length"},
        {"Content-Length 1\r\n\r\nx", FRAME_BROKEN, 0, 0, "not 'Name: value'"},
        {"{\"jsonrpc\": \"2.0\"}\r\n", FRAME_BROKEN, 0, 0, "not 'Name: value'"},
        {": 1\r\n", FRAME_BROKEN, 0, 0, "not 'Name: value'"},
        {std::string("A\0: 1\r\n", 7), FRAME_BROKEN, 0, 0, "not 'Name: value'"},
        {std::string(70000, 'a'), FRAME_BROKEN, 0, 0, "over 64 KiB"},
        {"X: " + std::string(70000, 'a') + "\r\n", FRAME_BROKEN, 0, 0, "over 64 KiB"},
    };
    for (const frame_case& c : cases) {
        // Keeps the 70000-byte rows from flooding a failure's message.
        std::string shown = c.bytes.substr(0, 60);
        frame f = frame_scan((const uint8_t*)c.bytes.data(), c.bytes.size());
        EXPECT_EQ(f.status, c.status) << shown;
        if (c.status == FRAME_BROKEN) {
            // Stops the test here, since building a std::string from a null problem below is
            // undefined.
            ASSERT_NE(f.problem, nullptr) << shown;
            EXPECT_NE(std::string(f.problem).find(c.problem), std::string::npos)
                << shown << ": " << f.problem;
            continue;
        }
        // FRAME_MORE is checked too: both are 0 until the header is complete, then they tell how
        // much to wait for, as 21 and 5 with only two body bytes present.
        EXPECT_EQ(f.body_start, c.body_start) << shown;
        EXPECT_EQ(f.body_length, c.body_length) << shown;
    }
}

// Every prefix of a message is the start of one, never broken, and only the
// whole of it is a message: the reader asks for more until then.
TEST(MessageFrame, EveryPrefixAsksForMore) {
    // The header takes 39 bytes and the body 10, so sizes 0 to 48 must ask for more and 49
    // completes the message.
    const std::string message = "Content-Type: a\r\nContent-Length: 10\r\n\r\n0123456789";
    for (size_t size = 0; size < message.size(); size++) {
        frame f = frame_scan((const uint8_t*)message.data(), size);
        EXPECT_EQ(f.status, FRAME_MORE) << size;
    }
    EXPECT_EQ(frame_scan((const uint8_t*)message.data(), message.size()).status, FRAME_MESSAGE);
}

}  // namespace
