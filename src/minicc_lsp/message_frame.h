// The framing of language server messages: a header of `Name: value` lines,
// each ended by CR LF, then an empty line, then Content-Length bytes of body.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The largest body accepted, and the longest header.
constexpr size_t frame_body_limit = (size_t)64 << 20;
constexpr size_t frame_header_limit = (size_t)64 << 10;

enum frame_status : uint32_t {
    FRAME_MORE = 0,     // the bytes so far are the start of a message (once the
                        // header is whole, body_start and body_length are known)
    FRAME_MESSAGE = 1,  // a whole message: body_start, body_length
    FRAME_BROKEN = 2,   // no message can start like this: problem says why
};

struct frame {
    frame_status status;
    size_t body_start;   // the header's length
    size_t body_length;  // from Content-Length
    const char* problem;
};

// Looks at the bytes from a message's start. A line may also end with a bare
// LF; the header's other fields (Content-Type) are read and left alone.
frame frame_scan(const uint8_t* data, size_t size);
