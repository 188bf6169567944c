// Reads framed messages from a file descriptor (the server's standard input).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

enum message_status : uint32_t {
    MESSAGE_READ = 0,    // *body holds the next message's body
    MESSAGE_END = 1,     // the input ended between messages
    MESSAGE_BROKEN = 2,  // the input cannot go on: *problem says why
};

struct message_reader {
    int fd;
    std::string buffer;  // bytes read and not yet taken
    size_t taken;        // the bytes of buffer already given out
};

message_reader message_reader_start(int fd);

// The body points into the reader's buffer and stays valid until the next
// call. A read error, a broken header and an input that ends inside a
// message are MESSAGE_BROKEN.
message_status message_read(message_reader* reader, const char** body, size_t* length,
                            std::string* problem);

// Lets go of the body given out last, which is not to be read after this,
// and of the memory of a large one: message_read does it first, and a
// caller that has parsed the body can do it sooner, before the work the
// message asks for.
void message_reader_drop_taken(message_reader* reader);
