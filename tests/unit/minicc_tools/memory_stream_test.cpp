#include "memory_stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "allocation_fault.h"

namespace {

// Every byte written arrives, NUL-terminated, at every size around the
// block's first capacity and its doublings; a block kept for the next text is
// written over from the length it is given.
TEST(MemoryStreamTest, HoldsEveryByteWrittenWhateverTheSize) {
    memory_text text = {};
    for (size_t size : {0, 1, 65535, 65536, 65537, 300000, 7}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; i++) bytes[i] = (char)(i * 7 + size);
        text.length = 0;
        FILE* out = memory_stream_open(&text);
        ASSERT_NE(out, nullptr);
        // In pieces of several sizes, as the writers hand them over.
        for (size_t at = 0; at < size;) {
            size_t piece = std::min(size - at, (size_t)(at % 3 == 0 ? 5000 : 70000));
            ASSERT_EQ(fwrite(bytes.data() + at, 1, piece, out), piece);
            at += piece;
        }
        ASSERT_TRUE(memory_stream_close(out, &text)) << size;
        EXPECT_EQ(std::string(text.text, text.length), bytes) << size;
        EXPECT_EQ(text.text[text.length], '\0') << size;
        EXPECT_GT(text.capacity, text.length);
    }
    free(text.text);
}

// Nothing appended, even from no bytes at all, leaves the text as it was.
TEST(MemoryStreamTest, AppendingNothing) {
    memory_text text = {};
    ASSERT_TRUE(memory_text_append(&text, "ab", 2));
    ASSERT_TRUE(memory_text_append(&text, nullptr, 0));
    EXPECT_EQ(std::string(text.text, text.length), "ab");
    free(text.text);
}

// size bytes that end where a page that may not be read begins: a read past
// them ends the test with a fault.
struct guarded_bytes {
    char* base;
    size_t mapped;
    char* bytes;
};

guarded_bytes guarded(size_t size) {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    size_t span = (size + page - 1) / page * page;
    auto* base = (char*)mmap(nullptr, span + page, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(base, MAP_FAILED);
    EXPECT_EQ(mprotect(base + span, page, PROT_NONE), 0);
    char* bytes = base + span - size;
    memset(bytes, 'x', size);
    return {base, span + page, bytes};
}

// Memory that runs out for any block of the text, the NUL's included (an
// empty text has no block until it is closed): the close says the text is
// not whole. A write larger than the stream's buffer that fails reads
// nothing past the bytes it was given.
TEST(MemoryStreamTest, NoMemoryForTheTextIsACutText) {
    for (size_t size : {0, 3, 100000}) {
        SCOPED_TRACE(size);
        guarded_bytes bytes = guarded(size);
        each_allocation_failing([&](long n) {
            memory_text text = {};
            FILE* out = memory_stream_open(&text);
            ASSERT_NE(out, nullptr);
            fail_allocation(n);
            fwrite(bytes.bytes, 1, size, out);
            fputs("and more", out);
            bool whole = memory_stream_close(out, &text);
            EXPECT_EQ(whole, !allocation_failed());
            if (whole) {
                EXPECT_EQ(std::string(text.text, text.length),
                          std::string(bytes.bytes, size) + "and more");
            }
            free(text.text);
        });
        munmap(bytes.base, bytes.mapped);
    }
}

}  // namespace
