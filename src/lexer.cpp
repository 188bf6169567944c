#include "lexer.h"

#include <string.h>

#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct keyword_desc {
    const uint8_t* buf;
    int length;
    ::token_type token_type;
};

// The texts as byte arrays, so that the table can be read at compile time.
static constexpr uint8_t keyword_texts[][8] = {"int", "void", "return", "if", "else"};

static constexpr keyword_desc keywords[] = {
    {keyword_texts[0], 3, TOKEN_INT},    {keyword_texts[1], 4, TOKEN_VOID},
    {keyword_texts[2], 6, TOKEN_RETURN}, {keyword_texts[3], 2, TOKEN_IF},
    {keyword_texts[4], 4, TOKEN_ELSE},
};

// One byte of class bits per byte value, so that each test is a single load.
enum : uint8_t {
    CLASS_WHITESPACE = 1,
    CLASS_IDENTIFIER_START = 2,
    CLASS_DECIMAL_DIGIT = 4,
};

struct char_class_table {
    uint8_t bits[256];
    // The type of a token by its first byte: the single-byte tokens' own
    // types, TOKEN_IDENTIFIER for a name, TOKEN_CONSTANT for a digit and
    // TOKEN_INVALID for the rest, so that one load sorts the first byte.
    token_type start_type[256];
};

// The bytes as uint8_t, the type that indexes the tables: a char subscript
// would be negative from 0x80 up where char is signed.
static constexpr uint8_t whitespace_bytes[] = {' ', '\t', '\r', '\n'};

struct single_byte_token {
    uint8_t byte;
    token_type type;
};

static constexpr single_byte_token single_byte_tokens[] = {
    {'(', TOKEN_LPAREN}, {')', TOKEN_RPAREN},    {'{', TOKEN_LBRACE},
    {'}', TOKEN_RBRACE}, {';', TOKEN_SEMICOLON},
};

static constexpr char_class_table make_char_classes() {
    char_class_table table = {};
    for (uint8_t c : whitespace_bytes) table.bits[c] = CLASS_WHITESPACE;
    for (int c = 'a'; c <= 'z'; c++) table.bits[c] = CLASS_IDENTIFIER_START;
    for (int c = 'A'; c <= 'Z'; c++) table.bits[c] = CLASS_IDENTIFIER_START;
    table.bits[(uint8_t)'_'] = CLASS_IDENTIFIER_START;
    for (int c = '0'; c <= '9'; c++) table.bits[c] = CLASS_DECIMAL_DIGIT;
    for (int c = 0; c < 256; c++) {
        table.start_type[c] = table.bits[c] & CLASS_IDENTIFIER_START ? TOKEN_IDENTIFIER
                              : table.bits[c] & CLASS_DECIMAL_DIGIT  ? TOKEN_CONSTANT
                                                                     : TOKEN_INVALID;
    }
    for (single_byte_token t : single_byte_tokens) table.start_type[t.byte] = t.type;
    return table;
}

static constexpr char_class_table char_classes = make_char_classes();

static bool is_whitespace(uint8_t c) { return char_classes.bits[c] & CLASS_WHITESPACE; }

static bool is_identifier_start(uint8_t c) { return char_classes.bits[c] & CLASS_IDENTIFIER_START; }

static bool is_decimal_digit(uint8_t c) { return char_classes.bits[c] & CLASS_DECIMAL_DIGIT; }

static bool is_identifier_continue(uint8_t c) {
    return char_classes.bits[c] & (CLASS_IDENTIFIER_START | CLASS_DECIMAL_DIGIT);
}

#if defined(__SSE2__)
// The scanners below look at 16 bytes at a time while 16 remain before the
// end, and byte by byte after that: no load reaches index size. Each mask has
// a bit set for every byte of the block that is outside the class, so the
// run ends at its lowest set bit.
typedef __m128i block;

static block load_block(const uint8_t* p) { return _mm_loadu_si128((const block*)p); }

// Bytes in [low, low + count) as a mask: shifted so that the range starts at
// -128, one signed comparison tests both of its ends.
static block in_range(block bytes, char low, int count) {
    block shifted = _mm_add_epi8(bytes, _mm_set1_epi8((char)(-128 - low)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8((char)(-128 + count)));
}

static uint32_t outside_mask(block in_class) {
    return ~(uint32_t)_mm_movemask_epi8(in_class) & 0xffff;
}

static uint32_t non_whitespace_mask(const uint8_t* p) {
    block bytes = load_block(p);
    block blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                               _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    return outside_mask(blank);
}

static uint32_t non_identifier_mask(const uint8_t* p) {
    block bytes = load_block(p);
    // Setting bit 5 folds upper case onto lower case and leaves '_' and the
    // digits apart.
    block letter = in_range(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
    block digit = in_range(bytes, '0', 10);
    block underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
    return outside_mask(_mm_or_si128(_mm_or_si128(letter, digit), underscore));
}

static uint32_t non_digit_mask(const uint8_t* p) {
    return outside_mask(in_range(load_block(p), '0', 10));
}
#endif

// The scanners take and return positions in the buffer, up to end: the
// first byte of the run that is not in the class, or end.

// Past a first blank: the rest of a run of blanks, such as an indentation.
// Out of line, so that the common token pays nothing for it.
__attribute__((noinline)) static const uint8_t* skip_whitespace(const uint8_t* p,
                                                                const uint8_t* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        uint32_t rest = non_whitespace_mask(p);
        if (rest) return p + __builtin_ctz(rest);
    }
#endif
    while (p < end && is_whitespace(*p)) p++;
    return p;
}

// Runs of 16 bytes or more, and runs in the last 16 bytes of the buffer.
static const uint8_t* skip_long_identifier(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        uint32_t rest = non_identifier_mask(p);
        if (rest) return p + __builtin_ctz(rest);
    }
#endif
    while (p < end && is_identifier_continue(*p)) p++;
    return p;
}

static const uint8_t* skip_long_digits(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        uint32_t rest = non_digit_mask(p);
        if (rest) return p + __builtin_ctz(rest);
    }
#endif
    while (p < end && is_decimal_digit(*p)) p++;
    return p;
}

// The rest of a name or of a digit run: one block decides every run shorter
// than 16 bytes.
static const uint8_t* skip_identifier(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        uint32_t rest = non_identifier_mask(p);
        if (rest) return p + __builtin_ctz(rest);
    }
#endif
    return skip_long_identifier(p, end);
}

static const uint8_t* skip_digits(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        uint32_t rest = non_digit_mask(p);
        if (rest) return p + __builtin_ctz(rest);
    }
#endif
    return skip_long_digits(p, end);
}

constexpr int keyword_count = sizeof keywords / sizeof keywords[0];
constexpr int max_keyword_length = 6;

static constexpr bool keyword_lengths_fit() {
    for (const keyword_desc& keyword : keywords) {
        if (keyword.length < 2 || keyword.length > max_keyword_length) return false;
    }
    return true;
}
static_assert(keyword_lengths_fit(), "keyword_equal's windows cover every keyword");

// Two bytes from at, as one number.
static uint32_t window(const uint8_t* text, int at) {
    uint16_t bytes;
    memcpy(&bytes, text + at, 2);
    return bytes;
}

// The lengths and the bytes are compared together, without a branch on
// either, so that a name that misses a keyword costs no more than one that
// hits it. Three 2-byte windows, at the start, the middle and the end of the
// first max_keyword_length bytes, cover every keyword length and stay inside
// the text; when the lengths are equal they cover exactly the keyword.
static bool keyword_equal(const uint8_t* buf, int start, int end, const keyword_desc* keyword) {
    int length = end - start;
    if (length < 2) return false;  // shorter than any keyword
    int covered = length < max_keyword_length ? length : max_keyword_length;
    const uint8_t* text = buf + start;
    uint32_t differ = 0;
    for (int at : {0, (covered - 2) / 2, covered - 2}) {
        differ |= window(text, at) ^ window(keyword->buf, at);
    }
    return (length == keyword->length) & (differ == 0);
}

// Which row of keywords a name can equal, by its length and the low three
// bits of its first byte: no two rows share both, so one comparison
// decides. The other slots, and every name longer than any keyword, name
// row 0, which such a name cannot equal.
struct keyword_index_table {
    uint8_t row[max_keyword_length + 2][8];
};

static constexpr keyword_index_table make_keyword_index() {
    keyword_index_table index = {};
    for (int row = 0; row < keyword_count; row++) {
        index.row[keywords[row].length][keywords[row].buf[0] & 7] = (uint8_t)row;
    }
    return index;
}

static constexpr keyword_index_table keyword_index = make_keyword_index();

// Two rows in one slot would hide one of them.
static constexpr bool keyword_slots_distinct() {
    for (int row = 0; row < keyword_count; row++) {
        if (keyword_index.row[keywords[row].length][keywords[row].buf[0] & 7] != row) return false;
    }
    return true;
}
static_assert(keyword_slots_distinct(), "each keyword has a slot of its own");

static token_type find_keyword(const uint8_t* buf, int start, int end) {
    int length = end - start;
    int slot = length <= max_keyword_length ? length : max_keyword_length + 1;
    const keyword_desc* keyword = &keywords[keyword_index.row[slot][buf[start] & 7]];
    // A select rather than a branch: whether a name is a keyword is as hard
    // to predict as the names themselves.
    uint32_t is_keyword = 0u - (uint32_t)keyword_equal(buf, start, end, keyword);
    return (token_type)(TOKEN_IDENTIFIER ^ ((TOKEN_IDENTIFIER ^ keyword->token_type) & is_keyword));
}

// The two tokens that can be longer than one byte, from the first byte at
// p to their end.
static token lex_identifier(lexer_state* state, const uint8_t* p, const uint8_t* end) {
    const uint8_t* buf = state->buf;
    const uint8_t* token_end = skip_identifier(p + 1, end);
    state->offset = (int)(token_end - buf);
    return {find_keyword(buf, (int)(p - buf), (int)(token_end - buf)), p, token_end, 0};
}

static token lex_constant(lexer_state* state, const uint8_t* p, const uint8_t* end) {
    const uint8_t* token_end = skip_digits(p + 1, end);
    state->offset = (int)(token_end - state->buf);
    // A digit run that runs into a name is no constant; the name is left for
    // the next call.
    bool touches_name = token_end < end && is_identifier_start(*token_end);
    return {touches_name ? TOKEN_INVALID : TOKEN_CONSTANT, p, token_end, 0};
}

token lexer_next_token(lexer_state* state) {
    const uint8_t* buf = state->buf;
    const uint8_t* end = buf + state->size;
    const uint8_t* p = buf + state->offset;
    // Most tokens follow no blank or a single one.
    if (p < end && is_whitespace(*p)) {
        p++;
        if (p < end && is_whitespace(*p)) p = skip_whitespace(p, end);
    }
    if (p >= end) {
        state->offset = state->size;
        return {TOKEN_EOF, end, end, 0};
    }

    token_type type = char_classes.start_type[*p];
    if (type == TOKEN_IDENTIFIER) return lex_identifier(state, p, end);
    if (type == TOKEN_CONSTANT) return lex_constant(state, p, end);
    state->offset = (int)(p + 1 - buf);
    return {type, p, p + 1, 0};
}
