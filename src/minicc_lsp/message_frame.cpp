/*
 * Finds where the message at the start of a buffer ends, walking its header line by line up to the
 * empty line and taking the body's size from Content-Length. frame_scan keeps no state between
 * calls: after FRAME_MORE it is called again with the same bytes and those that followed, and
 * starts over. A header that cannot become valid is reported at the first line that shows it.
 */
#include "message_frame.h"

#include <string.h>

static bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

static bool names_content_length(const uint8_t* name, size_t length) {
    static const char wanted[] = "content-length";
    // The array's size counts its closing zero, so the length wanted is 14.
    if (length != sizeof wanted - 1) return false;
    for (size_t i = 0; i < length; i++) {
        uint8_t c = name[i];
        if (c >= 'A' && c <= 'Z') c = (uint8_t)(c - 'A' + 'a');
        if (c != (uint8_t)wanted[i]) return false;
    }
    return true;
}

// A field name is an HTTP token: a body sent without its header (JSON) is
// told from a header at its first line, instead of being waited on.
static bool is_field_name(const uint8_t* name, size_t length) {
    if (length == 0) return false;
    for (size_t i = 0; i < length; i++) {
        uint8_t c = name[i];
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        static const char others[] = "!#$%&'*+-.^_`|~";
        // The closing zero is left out of the search, or a zero byte would pass as part of a name.
        if (!alnum && !memchr(others, c, sizeof others - 1)) return false;
    }
    return true;
}

static frame broken(const char* problem) { return {FRAME_BROKEN, 0, 0, problem}; }

frame frame_scan(const uint8_t* data, size_t size) {
    bool have_length = false;
    size_t length = 0;
    size_t line_start = 0;
    for (;;) {
        size_t rest = size - line_start;
        const uint8_t* newline = (const uint8_t*)memchr(data + line_start, '\n', rest);
        if (!newline) {
            // Without this an endless line would be waited on forever.
            if (size > frame_header_limit) return broken("the message header is over 64 KiB");
            return {FRAME_MORE, 0, 0, nullptr};
        }
        size_t line_end = (size_t)(newline - data);
        size_t next = line_end + 1;
        if (next > frame_header_limit) return broken("the message header is over 64 KiB");
        if (line_end > line_start && data[line_end - 1] == '\r') line_end--;
        if (line_end == line_start) {
            if (!have_length) return broken("the message header has no Content-Length");
            // Subtracting cannot wrap, as next is at most size. "Content-Length: 5" with its two
            // CR LF is 21 bytes: at size 24 there are 3 of 5 body bytes, so more is needed; at 26
            // the message is whole, and any bytes after it are the next one's.
            if (size - next < length) return {FRAME_MORE, next, length, nullptr};
            return {FRAME_MESSAGE, next, length, nullptr};
        }
        const uint8_t* line = data + line_start;
        size_t line_length = line_end - line_start;
        const uint8_t* colon = (const uint8_t*)memchr(line, ':', line_length);
        if (!colon || !is_field_name(line, (size_t)(colon - line))) {
            return broken("a message header line is not 'Name: value'");
        }
        if (names_content_length(line, (size_t)(colon - line))) {
            if (have_length) return broken("the message header has two Content-Length fields");
            const uint8_t* p = colon + 1;
            const uint8_t* end = line + line_length;
            while (p < end && is_blank(*p)) p++;
            while (end > p && is_blank(end[-1])) end--;
            if (p == end) return broken("Content-Length is not a number");
            for (; p < end; p++) {
                if (*p < '0' || *p > '9') return broken("Content-Length is not a number");
                // Past the limit the value no longer matters: it stays past it.
                if (length <= frame_body_limit) length = length * 10 + (size_t)(*p - '0');
            }
            // The value stops growing at 671088649 at most (67108864 * 10 + 9), so it cannot wrap
            // back under the limit.
            if (length > frame_body_limit) return broken("the message body is over 64 MiB");
            have_length = true;
        }
        line_start = next;
    }
}
