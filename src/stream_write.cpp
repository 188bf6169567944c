#include "stream_write.h"

void stream_flush(stream_writer* writer) {
    fwrite_unlocked(writer->block, 1, writer->used, writer->out);
    writer->used = 0;
}

void write_bytes_slowly(stream_writer* writer, const char* bytes, size_t size) {
    stream_flush(writer);
    if (size < sizeof writer->block) {
        memcpy(writer->block, bytes, size);
        writer->used = (uint32_t)size;
    } else {
        fwrite_unlocked(bytes, 1, size, writer->out);
    }
}

// Places, offsets and node numbers are written for every token, most of them
// a few digits long: the digits from the last, with no field to pad, cost
// less than counting them first.
void write_decimal(stream_writer* writer, uint32_t n) {
    char digits[10];
    char* first = digits + sizeof digits;
    do {
        *--first = (char)('0' + n % 10);
        n /= 10;
    } while (n != 0);
    write_bytes(writer, first, (size_t)(digits + sizeof digits - first));
}
