#include "message_reader.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::string framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A file holding input, read from its start as the server reads its
// standard input.
struct input_file {
    FILE* file;
    message_reader reader;
};

input_file open_input(const std::string& input) {
    FILE* file = tmpfile();
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(fwrite(input.data(), 1, input.size(), file), input.size());
    fflush(file);
    rewind(file);
    return {file, message_reader_start(fileno(file))};
}

std::vector<std::string> read_bodies(message_reader* reader, bool drop_early,
                                     message_status* last) {
    std::vector<std::string> bodies;
    for (;;) {
        const char* body = nullptr;
        size_t length = 0;
        std::string problem;
        *last = message_read(reader, &body, &length, &problem);
        if (*last != MESSAGE_READ) return bodies;
        bodies.emplace_back(body, length);
        if (drop_early) {
            message_reader_drop_taken(reader);
            // A large body's room goes with it; what was read beyond it stays.
            EXPECT_LE(reader->buffer.capacity(), (size_t)1 << 20);
        }
    }
}

// Dropping the body early, as the server does once it has parsed it, reads
// the same messages as leaving it to the next read: the bytes read beyond a
// body (the start of the next message, or all of it) are kept.
TEST(MessageReader, BodiesDroppedEarlyOrLate) {
    std::string large(3 << 20, 'x');
    const std::vector<std::string> bodies = {"{}", large, "{\"id\":1}", large, "", "{}"};
    std::string input;
    for (const std::string& body : bodies) input += framed(body);
    for (bool drop_early : {false, true}) {
        SCOPED_TRACE(drop_early ? "dropped early" : "dropped by the next read");
        input_file in = open_input(input);
        message_status last;
        EXPECT_EQ(read_bodies(&in.reader, drop_early, &last), bodies);
        EXPECT_EQ(last, MESSAGE_END);
        fclose(in.file);
    }
}

TEST(MessageReader, InputEndingInsideAMessageIsBroken) {
    input_file in = open_input(framed("{}") + "Content-Length: 10\r\n\r\n{\"id\"");
    message_status last;
    EXPECT_EQ(read_bodies(&in.reader, true, &last), std::vector<std::string>{"{}"});
    EXPECT_EQ(last, MESSAGE_BROKEN);
    fclose(in.file);
}

}  // namespace
