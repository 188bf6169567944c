#include "message_output.h"

#include <sys/mman.h>

#include "utf8.h"

// Past this the block is given back after its messages are sent, so that
// one large answer does not keep its memory for the rest of the session.
constexpr size_t kept_capacity = (size_t)1 << 20;
constexpr size_t first_capacity = (size_t)1 << 16;

message_output message_output_start() { return {nullptr, 0, 0, 0, 0, false}; }

void message_output_release(message_output* out) {
    if (out->bytes) munmap(out->bytes, out->capacity);
    *out = message_output_start();
}

void message_output_clear(message_output* out) {
    if (out->capacity > kept_capacity) message_output_release(out);
    out->start = 0;
    out->length = 0;
    out->message_start = 0;
    out->failed = false;
}

// Room for size more bytes, by doubling; false if there is no memory.
static bool grow(message_output* out, size_t size) {
    size_t capacity = out->capacity ? out->capacity : first_capacity;
    while (size > capacity - out->length) {
        if (capacity > SIZE_MAX / 2) return false;
        capacity *= 2;
    }
    void* grown = out->bytes ? mremap(out->bytes, out->capacity, capacity, MREMAP_MAYMOVE)
                             : mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return false;
    out->bytes = (char*)grown;
    out->capacity = capacity;
    return true;
}

void append_bytes_slowly(message_output* out, const char* bytes, size_t size) {
    if (out->failed) return;
    if (!grow(out, size)) {
        out->failed = true;
        return;
    }
    memcpy(out->bytes + out->length, bytes, size);
    out->length += size;
}

char* reserve_bytes_slowly(message_output* out, size_t size) {
    if (out->failed) return nullptr;
    if (!grow(out, size)) {
        out->failed = true;
        return nullptr;
    }
    return out->bytes + out->length;
}

void message_begin(message_output* out) {
    out->message_start = out->length;
    out->failed = false;
    append_bytes(out, "                                        ", message_header_room);
}

bool message_end(message_output* out) {
    if (out->failed) {
        out->length = out->message_start;
        out->failed = false;
        return false;
    }
    size_t body_start = out->message_start + message_header_room;
    size_t body_length = out->length - body_start;
    char header[message_header_room];
    memcpy(header, "Content-Length: ", 16);
    char* end = decimal_into(header + 16, body_length);
    memcpy(end, "\r\n\r\n", 4);
    size_t header_length = (size_t)(end + 4 - header);
    size_t header_start = body_start - header_length;
    if (out->message_start == out->start) {
        // The first message: the bytes before its header are not sent.
        out->start = header_start;
    } else {
        // After another: the body moves up to its header, one pass over
        // memory already held.
        char* at = out->bytes + out->message_start;
        memmove(at + header_length, at + message_header_room, body_length);
        out->length = out->message_start + header_length + body_length;
        header_start = out->message_start;
    }
    memcpy(out->bytes + header_start, header, header_length);
    return true;
}

char* decimal_into(char* to, uint64_t n) {
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    size_t count = 1;
    if (n <= UINT32_MAX) {
        for (uint32_t power = 10; count < 10 && (uint32_t)n >= power; power *= 10) count++;
    } else {
        for (uint64_t power = 10; count < 20 && n >= power; power *= 10) count++;
    }
    // The digits from the last, two at a time.
    char* end = to + count;
    char* at = end;
    for (; n >= 100; n /= 100) {
        at -= 2;
        memcpy(at, pairs + 2 * (n % 100), 2);
    }
    if (n >= 10) {
        memcpy(at - 2, pairs + 2 * n, 2);
    } else {
        at[-1] = (char)('0' + n);
    }
    return end;
}

void append_decimal(message_output* out, uint64_t n) {
    char digits[24];
    append_bytes(out, digits, (size_t)(decimal_into(digits, n) - digits));
}

void append_signed(message_output* out, int64_t n) {
    if (n >= 0) return append_decimal(out, (uint64_t)n);
    append_bytes(out, "-", 1);
    append_decimal(out, (uint64_t)0 - (uint64_t)n);
}

// The length of the longest start of a well-formed sequence at p (at least
// its first byte), for bytes that are not one: they stand for one U+FFFD,
// and the byte that breaks the sequence starts the next character.
static size_t ill_formed_length(const uint8_t* p, const uint8_t* end) {
    uint8_t lead = p[0];
    size_t continuations;
    uint8_t low = 0x80, high = 0xbf;  // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf) {
        continuations = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        continuations = 2;
        if (lead == 0xe0) low = 0xa0;   // no overlong form
        if (lead == 0xed) high = 0x9f;  // no surrogate
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        continuations = 3;
        if (lead == 0xf0) low = 0x90;   // no overlong form
        if (lead == 0xf4) high = 0x8f;  // nothing past U+10FFFF
    } else {
        return 1;
    }
    size_t n = 1;
    for (; n <= continuations && p + n < end; n++) {
        if (p[n] < low || p[n] > high) break;
        low = 0x80;
        high = 0xbf;
    }
    return n;
}

static bool stands_as_is(uint8_t c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// One step of a string's escape: a run of bytes that stand as they are
// (most text), then the escape of the character after it, if any. The
// escape is never shorter than the bytes it stands for, so that a string
// can be escaped where it lies (escape_json_string_body_in_place).
struct escape_step {
    size_t run;    // bytes from the start that go out as they are
    size_t taken;  // bytes after the run that escaped stands for; 0 at the end
    char escaped[6];
    size_t escaped_length;
};

static escape_step next_escape_step(const uint8_t* start, const uint8_t* end) {
    static const char hex[] = "0123456789abcdef";
    escape_step step = {0, 0, {'\\', 0, 0, 0, 0, 0}, 0};
    const uint8_t* p = start;
    for (;;) {
        while (p < end && stands_as_is(*p)) p++;
        if (p == end || *p < 0x80) break;
        uint32_t code_point;
        int bytes = utf8_sequence(p, end, &code_point);
        if (bytes == 0) break;
        p += bytes;
    }
    step.run = (size_t)(p - start);
    if (p == end) return step;
    uint8_t c = *p;
    if (c >= 0x80) {
        // At most 3 bytes: a fourth in range would make the sequence whole.
        memcpy(step.escaped, "\xef\xbf\xbd", 3);
        step.escaped_length = 3;
        step.taken = ill_formed_length(p, end);
        return step;
    }
    step.taken = 1;
    step.escaped_length = 2;
    switch (c) {
    case '"': step.escaped[1] = '"'; break;
    case '\\': step.escaped[1] = '\\'; break;
    case '\b': step.escaped[1] = 'b'; break;
    case '\t': step.escaped[1] = 't'; break;
    case '\n': step.escaped[1] = 'n'; break;
    case '\f': step.escaped[1] = 'f'; break;
    case '\r': step.escaped[1] = 'r'; break;
    default:
        memcpy(step.escaped + 1, "u00", 3);
        step.escaped[4] = hex[c >> 4];
        step.escaped[5] = hex[c & 15];
        step.escaped_length = 6;
    }
    return step;
}

void append_json_string_body(message_output* out, const char* start, size_t length) {
    const uint8_t* p = (const uint8_t*)start;
    const uint8_t* end = p + length;
    while (p < end) {
        escape_step step = next_escape_step(p, end);
        if (step.run) append_bytes(out, (const char*)p, step.run);
        append_bytes(out, step.escaped, step.escaped_length);
        p += step.run + step.taken;
    }
}

size_t json_string_body_length(const char* start, size_t length) {
    const uint8_t* p = (const uint8_t*)start;
    const uint8_t* end = p + length;
    size_t escaped = 0;
    while (p < end) {
        escape_step step = next_escape_step(p, end);
        escaped += step.run + step.escaped_length;
        p += step.run + step.taken;
    }
    return escaped;
}

// The bytes are moved to the end of their escape's room and escaped forward
// from its start: what is written never passes what is still to be read,
// as no escape is shorter than its bytes.
void escape_json_string_body_in_place(message_output* out, size_t length) {
    if (out->failed) return;
    size_t escaped = json_string_body_length(out->bytes + out->length, length);
    char* to = reserve_bytes(out, escaped);
    if (!to) return;
    const uint8_t* p = (const uint8_t*)to + (escaped - length);
    const uint8_t* end = p + length;
    memmove((char*)p, to, length);
    while (p < end) {
        escape_step step = next_escape_step(p, end);
        memmove(to, p, step.run);
        to += step.run;
        memcpy(to, step.escaped, step.escaped_length);
        to += step.escaped_length;
        p += step.run + step.taken;
    }
    commit_bytes(out, to);
}

void append_json_string(message_output* out, const char* start, size_t length) {
    append_bytes(out, "\"", 1);
    append_json_string_body(out, start, length);
    append_bytes(out, "\"", 1);
}

void append_json_cstring(message_output* out, const char* text) {
    append_json_string(out, text, strlen(text));
}
