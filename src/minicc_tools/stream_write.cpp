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

// From the number's bit length: 1233 / 4096 is just above log10(2), so the
// estimate is the count or one less, which one comparison settles.
static int decimal_digits(uint32_t n) {
    static const uint32_t powers[] = {1,      10,      100,      1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};
    n |= 1;  // the same count, and 0 has one digit too
    int bits = 32 - __builtin_clz(n);
    int estimate = (bits * 1233) >> 12;
    return estimate + (n >= powers[estimate]);
}

// Counted first and written in place: digits put together elsewhere and
// copied as one block would be read back before their small stores had
// reached the cache, and wait for them.
char* format_decimal(char* out, uint32_t n) {
    char* end = out + decimal_digits(n);
    format_backwards(end, n);
    return end;
}

void fill_name_slot(name_slot* slot, const char* name) {
    size_t length = strlen(name);
    slot->length = (uint32_t)length;
    if (length <= sizeof slot->text) memcpy(slot->text, name, length);
}

void write_decimal_slowly(stream_writer* writer, uint32_t n) {
    if (sizeof writer->block - writer->used < 16) stream_flush(writer);
    char* at = writer->block + writer->used;
    writer->used += (uint32_t)(format_decimal(at, n) - at);
}
