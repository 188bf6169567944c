#include "stream_write.h"

#include "memory_stream.h"

static void write_out(stream_writer* writer, const char* bytes, size_t size) {
    if (!writer->memory) {
        fwrite_unlocked(bytes, 1, size, writer->out);
    } else if (!memory_text_append(writer->memory, bytes, size)) {
        writer->failed = true;
    }
}

void stream_flush(stream_writer* writer) {
    write_out(writer, writer->block, writer->used);
    writer->used = 0;
}

void write_bytes_slowly(stream_writer* writer, const char* bytes, size_t size) {
    stream_flush(writer);
    if (size < sizeof writer->block) {
        memcpy(writer->block, bytes, size);
        writer->used = (uint32_t)size;
    } else {
        write_out(writer, bytes, size);
    }
}

// Places, offsets and node numbers are written for every token, most of them
// a few digits long: the digits from the last, two at a time, with no field
// to pad, cost less than counting them first.
static char* format_backwards(char* end, uint32_t n) {
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* first = end;
    for (; n >= 100; n /= 100) {
        first -= 2;
        memcpy(first, pairs + 2 * (n % 100), 2);
    }
    if (n >= 10) {
        first -= 2;
        memcpy(first, pairs + 2 * n, 2);
    } else {
        *--first = (char)('0' + n);
    }
    return first;
}

// The digits are copied as one block of 16, whatever their count, which a
// call to memcpy for a few bytes would cost more than: out has room for 16.
char* format_decimal(char* out, uint32_t n) {
    char digits[32] = {};  // no byte copied out is left unset
    char* first = format_backwards(digits + 16, n);
    memcpy(out, first, 16);
    return out + (digits + 16 - first);
}

void write_decimal(stream_writer* writer, uint32_t n) {
    if (sizeof writer->block - writer->used < 16) stream_flush(writer);
    char* at = writer->block + writer->used;
    writer->used += (uint32_t)(format_decimal(at, n) - at);
}
