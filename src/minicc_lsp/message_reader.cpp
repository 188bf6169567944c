#include "message_reader.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "message_frame.h"

message_reader message_reader_start(int fd) { return {fd, std::string(), 0}; }

void message_reader_drop_taken(message_reader* reader) {
    reader->buffer.erase(0, reader->taken);
    reader->taken = 0;
    // The room a large message took (a document opened whole) is given
    // back, not kept for the rest of the session.
    constexpr size_t kept_capacity = (size_t)1 << 20;
    if (reader->buffer.capacity() > kept_capacity &&
        reader->buffer.size() < reader->buffer.capacity() / 2) {
        // A copy of what is left, in a block of its own size, and the large
        // one freed: shrink_to_fit is only a request, which the C++20
        // library may leave undone.
        std::string(reader->buffer).swap(reader->buffer);
    }
}

message_status message_read(message_reader* reader, const char** body, size_t* length,
                            std::string* problem) {
    // What was given out last time is dropped before more is read, so the
    // buffer holds at most one message and one read beyond it.
    message_reader_drop_taken(reader);
    for (;;) {
        const uint8_t* data = (const uint8_t*)reader->buffer.data();
        frame f = frame_scan(data, reader->buffer.size());
        if (f.status == FRAME_BROKEN) {
            *problem = f.problem;
            return MESSAGE_BROKEN;
        }
        if (f.status == FRAME_MESSAGE) {
            *body = reader->buffer.data() + f.body_start;
            *length = f.body_length;
            reader->taken = f.body_start + f.body_length;
            return MESSAGE_READ;
        }
        // A known body length lets its bytes come in one allocation.
        if (f.body_start != 0) reader->buffer.reserve(f.body_start + f.body_length);
        char chunk[1 << 16];
        ssize_t got = read(reader->fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *problem = std::string("cannot read the input: ") + strerror(errno);
            return MESSAGE_BROKEN;
        }
        if (got == 0) {
            if (reader->buffer.empty()) return MESSAGE_END;
            *problem = "the input ended inside a message";
            return MESSAGE_BROKEN;
        }
        reader->buffer.append(chunk, (size_t)got);
    }
}
