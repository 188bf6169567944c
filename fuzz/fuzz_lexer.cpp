// The lexer over arbitrary bytes. Every token is checked against the token
// rules, recomputed here from the bytes alone: its place, its text, its type.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "capture.h"
#include "lexer.h"

// Acts as a second, byte-at-a-time lexer beside the real one. The driver pulls tokens from
// lexer_next_token and, for each start it reports, has expected_token work out type and end
// through these small classifiers, with no use of the lexer's state. The end of one token is
// carried to the next, so the bytes between two tokens are checked as well.
static bool blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
static bool letter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
static bool digit(uint8_t c) { return c >= '0' && c <= '9'; }

// TOKEN_INVALID here means only "not punctuation"; expected_token then tries letters and digits.
static token_type punctuation(uint8_t c) {
    switch (c) {
    case '(': return TOKEN_LPAREN;
    case ')': return TOKEN_RPAREN;
    case '{': return TOKEN_LBRACE;
    case '}': return TOKEN_RBRACE;
    case ';': return TOKEN_SEMICOLON;
    default: return TOKEN_INVALID;
    }
}

static token_type word_type(const uint8_t* s, size_t n) {
    static const struct {
        const char* text;
        token_type type;
    } words[] = {{"int", TOKEN_INT},
                 {"void", TOKEN_VOID},
                 {"return", TOKEN_RETURN},
                 {"if", TOKEN_IF},
                 {"else", TOKEN_ELSE}};
    for (const auto& w : words) {
        // The lengths are compared first, so memcmp stays inside the word and a keyword matches
        // only as a whole: "integer" has 7 bytes against 3 for "int" and stays an identifier.
        if (strlen(w.text) == n && memcmp(w.text, s, n) == 0) return w.type;
    }
    return TOKEN_IDENTIFIER;
}

// The token that the rules give at `start` (a non-blank byte below size):
// its type and the end of its text.
static token_type expected_token(const uint8_t* buf, size_t size, size_t start, size_t* end) {
    uint8_t c = buf[start];
    size_t i = start + 1;
    token_type type = punctuation(c);
    if (type != TOKEN_INVALID) {
        *end = i;
        return type;
    }
    if (letter(c)) {
        while (i < size && (letter(buf[i]) || digit(buf[i]))) i++;
        *end = i;
        return word_type(buf + start, i - start);
    }
    if (digit(c)) {
        while (i < size && digit(buf[i])) i++;
        *end = i;
        // A letter or '_' right after the digits spoils the constant but is not part of the token:
        // "12ab" gives TOKEN_INVALID over "12", and "ab" is then read as an identifier.
        return i < size && letter(buf[i]) ? TOKEN_INVALID : TOKEN_CONSTANT;
    }
    *end = i;
    return TOKEN_INVALID;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Sizes and offsets are cast to int below; this bound keeps those casts exact.
    if (size > 1u << 24) return 0;
    // Exactly the input's size, so that a read at index size is an overflow
    // that AddressSanitizer reports.
    uint8_t* buf = (uint8_t*)malloc(size ? size : 1);
    if (size) memcpy(buf, data, size);
    lexer_state state = {buf, 0, (int)size};

    size_t previous_end = 0;
    for (;;) {
        int offset_before = state.offset;
        token t = lexer_next_token(&state);
        fuzz_check(t.value == 0, "value %d", t.value);
        fuzz_check(state.offset >= offset_before && state.offset <= (int)size,
                   "offset %d after %d, size %zu", state.offset, offset_before, size);
        // Checked before start is used as an index: previous_end <= start <= end <= size.
        fuzz_check(t.start >= buf + previous_end && t.start <= t.end && t.end <= buf + size,
                   "text [%td, %td) after %zu, size %zu", t.start - buf, t.end - buf, previous_end,
                   size);
        size_t start = (size_t)(t.start - buf);
        for (size_t i = previous_end; i < start; i++) {
            fuzz_check(blank(buf[i]), "byte 0x%02x at %zu between tokens", buf[i], i);
        }
        // Handled before expected_token, which reads the byte at start. Trailing blanks belong to
        // the gap checked above, so "if " ends with TOKEN_EOF at 3, not 2.
        if (t.type == TOKEN_EOF) {
            fuzz_check(start == size && t.end == t.start, "TOKEN_EOF at %zu, size %zu", start,
                       size);
            fuzz_check(state.offset == (int)size, "offset %d at the end", state.offset);
            break;
        }
        size_t end = 0;
        token_type type = expected_token(buf, size, start, &end);
        fuzz_check(t.type == type && t.end == buf + end,
                   "token at %zu: type %u end %td, expected type %u end %zu", start,
                   (unsigned)t.type, t.end - buf, (unsigned)type, end);
        fuzz_check(state.offset == (int)end, "offset %d after a token ending at %zu", state.offset,
                   end);
        // An expected token is at least one byte long, so this grows on each pass and the loop
        // must end.
        previous_end = end;
    }
    // Only TOKEN_EOF after TOKEN_EOF, at the same place.
    for (int i = 0; i < 3; i++) {
        token t = lexer_next_token(&state);
        fuzz_check(t.type == TOKEN_EOF && t.start == buf + size && t.end == buf + size,
                   "call %d after TOKEN_EOF gave type %u", i, (unsigned)t.type);
        fuzz_check(state.offset == (int)size, "offset %d after TOKEN_EOF", state.offset);
    }
    free(buf);
    return 0;
}
