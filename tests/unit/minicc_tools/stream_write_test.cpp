#include "stream_write.h"

#include <gtest/gtest.h>

#include <string>

#include "stderr_capture.h"

namespace {

stream_writer writer;

// What a body writes through a writer on standard error, flushed at its end.
template <typename body_type>
std::string written_by(body_type body) {
    return stderr_of([&] {
        writer = {stderr, 0, nullptr, false, {}};
        body();
        stream_flush(&writer);
    });
}

// Pieces that meet a block's end, fill it exactly, or outgrow it come out
// whole and in order.
TEST(StreamWrite, PiecesAcrossTheBlocksEnd) {
    const size_t block = sizeof writer.block;
    for (size_t before : {size_t{0}, block - 3, block - 1, block}) {
        for (size_t piece : {size_t{1}, size_t{3}, block - 1, block, 2 * block + 5}) {
            std::string first(before, 'a'), second(piece, 'b');
            for (size_t i = 0; i < piece; i++) second[i] = (char)('0' + i % 10);
            std::string got = written_by([&] {
                write_bytes(&writer, first.data(), first.size());
                write_bytes(&writer, second.data(), second.size());
                write_char(&writer, '!');
                write_text(&writer, "end");
            });
            EXPECT_EQ(got, first + second + "!end") << before << " then " << piece;
        }
    }
}

// The digits two at a time: every count of digits, odd and even, and the
// pairs' edges.
TEST(StreamWrite, Decimals) {
    const uint32_t cases[] = {0,           1,          9,        10,        11,        99,
                              100,         101,        999,      1000,      9999,      10000,
                              65535,       99999,      100000,   1048576,   999999,    1000000,
                              9999999,     10000000,   99999999, 100000000, 999999999, 1000000000u,
                              2147483648u, 4294967295u};
    for (uint32_t n : cases) {
        EXPECT_EQ(written_by([&] { write_decimal(&writer, n); }), std::to_string(n));
    }
}

// A name from its slot: the same text every time, however near the block's
// end; one that outgrows the slot as it is.
TEST(StreamWrite, NamesFromSlots) {
    const size_t block = sizeof writer.block;
    const std::string longer(sizeof(name_slot::text) + 5, 'n');
    for (const char* name : {"TOKEN_IF", "STATEMENT_IF_ELSE", "a", longer.c_str()}) {
        for (size_t before : {size_t{0}, block - 30, block - 24, block - 1, block}) {
            name_slot slot = {};
            std::string filler(before, '.');
            std::string got = written_by([&] {
                write_bytes(&writer, filler.data(), filler.size());
                write_name(&writer, &slot, name);
                write_name(&writer, &slot, name);
                write_char(&writer, '!');
            });
            EXPECT_EQ(got, filler + name + name + "!") << name << " after " << before;
        }
    }
}

}  // namespace
