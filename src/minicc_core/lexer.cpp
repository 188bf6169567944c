#include "lexer.h"

#include <stddef.h>
#include <string.h>

#include <initializer_list>

// The block paths are for x86-64, where SSE2 is always there and AVX2 is
// looked for at start-up; 64-bit masks suit its registers. Everything else,
// the 32-bit build included, lexes byte by byte.
#if defined(__x86_64__)
#define LEXER_BLOCKS 1
#include <immintrin.h>
#else
#define LEXER_BLOCKS 0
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

#if LEXER_BLOCKS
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

// The classes of 16 bytes, each byte 0xff where it is in the class. The
// scanners and the SSE2 block classifier share them.
static block blank_bytes(block bytes) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
}

static block digit_bytes(block bytes) { return in_range(bytes, '0', 10); }

static block name_bytes(block bytes) {
    // Setting bit 5 folds upper case onto lower case and leaves '_' and the
    // digits apart.
    block letter = in_range(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
    block underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
    return _mm_or_si128(_mm_or_si128(letter, digit_bytes(bytes)), underscore);
}

static uint32_t non_whitespace_mask(const uint8_t* p) {
    return outside_mask(blank_bytes(load_block(p)));
}

static uint32_t non_identifier_mask(const uint8_t* p) {
    return outside_mask(name_bytes(load_block(p)));
}

static uint32_t non_digit_mask(const uint8_t* p) {
    return outside_mask(digit_bytes(load_block(p)));
}
#endif

// The scanners take and return positions in the buffer, up to end: the
// first byte of the run that is not in the class, or end. With wide set they
// look at 16 bytes at a time where the block paths are compiled in; the
// scalar path clears it and does all the work in the byte loops.

// Past a first blank: the rest of a run of blanks, such as an indentation.
// Out of line, so that the common token pays nothing for it.
template <bool wide>
__attribute__((noinline)) static const uint8_t* skip_whitespace(const uint8_t* p,
                                                                const uint8_t* end) {
#if LEXER_BLOCKS
    if (wide) {
        for (; end - p >= 16; p += 16) {
            uint32_t rest = non_whitespace_mask(p);
            if (rest) return p + __builtin_ctz(rest);
        }
    }
#endif
    while (p < end && is_whitespace(*p)) p++;
    return p;
}

// Runs of 16 bytes or more, and runs in the last 16 bytes of the buffer.
template <bool wide>
static const uint8_t* skip_long_identifier(const uint8_t* p, const uint8_t* end) {
#if LEXER_BLOCKS
    if (wide) {
        for (; end - p >= 16; p += 16) {
            uint32_t rest = non_identifier_mask(p);
            if (rest) return p + __builtin_ctz(rest);
        }
    }
#endif
    while (p < end && is_identifier_continue(*p)) p++;
    return p;
}

template <bool wide>
static const uint8_t* skip_long_digits(const uint8_t* p, const uint8_t* end) {
#if LEXER_BLOCKS
    if (wide) {
        for (; end - p >= 16; p += 16) {
            uint32_t rest = non_digit_mask(p);
            if (rest) return p + __builtin_ctz(rest);
        }
    }
#endif
    while (p < end && is_decimal_digit(*p)) p++;
    return p;
}

// The rest of a name or of a digit run: one block decides every run shorter
// than 16 bytes.
template <bool wide>
static const uint8_t* skip_identifier(const uint8_t* p, const uint8_t* end) {
#if LEXER_BLOCKS
    if (wide && end - p >= 16) {
        uint32_t rest = non_identifier_mask(p);
        if (rest) return p + __builtin_ctz(rest);
    }
#endif
    return skip_long_identifier<wide>(p, end);
}

template <bool wide>
static const uint8_t* skip_digits(const uint8_t* p, const uint8_t* end) {
#if LEXER_BLOCKS
    if (wide && end - p >= 16) {
        uint32_t rest = non_digit_mask(p);
        if (rest) return p + __builtin_ctz(rest);
    }
#endif
    return skip_long_digits<wide>(p, end);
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

// Inlined into both paths: a call would cost as much as the check.
__attribute__((always_inline)) static inline token_type find_keyword(const uint8_t* buf, int start,
                                                                     int end) {
    int length = end - start;
    int slot = length <= max_keyword_length ? length : max_keyword_length + 1;
    const keyword_desc* keyword = &keywords[keyword_index.row[slot][buf[start] & 7]];
    // A select rather than a branch: whether a name is a keyword is as hard
    // to predict as the names themselves.
    uint32_t is_keyword = 0u - (uint32_t)keyword_equal(buf, start, end, keyword);
    return (token_type)(TOKEN_IDENTIFIER ^ ((TOKEN_IDENTIFIER ^ keyword->token_type) & is_keyword));
}

// A token as lexer_next_token returns it. On x86-64 the record is written as
// two 16-byte halves, the halves in which callers copy it: a half loaded
// from two narrower stores waits until both have reached the cache, where
// one store of the whole half is forwarded to the load at once.
static token make_token(token_type type, const uint8_t* start, const uint8_t* end) {
#if LEXER_BLOCKS
    static_assert(sizeof(token) == 32 && offsetof(token, start) == 8 &&
                      offsetof(token, end) == 16 && offsetof(token, value) == 24,
                  "two halves of 16 bytes");
    __m128i halves[2] = {_mm_set_epi64x((int64_t)start, type), _mm_set_epi64x(0, (int64_t)end)};
    token token;
    memcpy(&token, halves, sizeof token);
    return token;
#else
    return {type, start, end, 0};
#endif
}

// The two tokens that can be longer than one byte, from the first byte at
// p to their end.
template <bool wide>
static token lex_identifier(lexer_state* state, const uint8_t* p, const uint8_t* end) {
    const uint8_t* buf = state->buf;
    const uint8_t* token_end = skip_identifier<wide>(p + 1, end);
    state->offset = (int)(token_end - buf);
    return make_token(find_keyword(buf, (int)(p - buf), (int)(token_end - buf)), p, token_end);
}

template <bool wide>
static token lex_constant(lexer_state* state, const uint8_t* p, const uint8_t* end) {
    const uint8_t* token_end = skip_digits<wide>(p + 1, end);
    state->offset = (int)(token_end - state->buf);
    // A digit run that runs into a name is no constant; the name is left for
    // the next call.
    bool touches_name = token_end < end && is_identifier_start(*token_end);
    return make_token(touches_name ? TOKEN_INVALID : TOKEN_CONSTANT, p, token_end);
}

template <bool wide>
static token next_token(lexer_state* state) {
    const uint8_t* buf = state->buf;
    const uint8_t* end = buf + state->size;
    const uint8_t* p = buf + state->offset;
    // Most tokens follow no blank or a single one.
    if (p < end && is_whitespace(*p)) {
        p++;
        if (p < end && is_whitespace(*p)) p = skip_whitespace<wide>(p, end);
    }
    if (p >= end) {
        state->offset = state->size;
        return make_token(TOKEN_EOF, end, end);
    }

    token_type type = char_classes.start_type[*p];
    if (type == TOKEN_IDENTIFIER) return lex_identifier<wide>(state, p, end);
    if (type == TOKEN_CONSTANT) return lex_constant<wide>(state, p, end);
    state->offset = (int)(p + 1 - buf);
    return make_token(type, p, p + 1);
}

// The path in use, chosen on the first call (a test may choose first).
// Chosen lazily rather than by a static constructor, which could run after
// a test's own.
constexpr uint32_t path_unchosen = 0xffffffffu;
static uint32_t chosen_path = path_unchosen;

static bool processor_has(lexer_path path) {
    if (path == LEXER_PATH_SCALAR) return true;
#if LEXER_BLOCKS
    if (path == LEXER_PATH_SSE2) return true;  // every x86-64 processor has it
    if (path == LEXER_PATH_AVX2) {
        // tzcnt and blsr come with BMI1, which every AVX2 processor so far
        // has; the check costs nothing, once.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    }
#endif
    return false;
}

static lexer_path active_path() {
    if (chosen_path == path_unchosen) {
        chosen_path = processor_has(LEXER_PATH_AVX2)   ? LEXER_PATH_AVX2
                      : processor_has(LEXER_PATH_SSE2) ? LEXER_PATH_SSE2
                                                       : LEXER_PATH_SCALAR;
    }
    return (lexer_path)chosen_path;
}

bool lexer_path_supported(lexer_path path) { return processor_has(path); }

lexer_path lexer_active_path() { return active_path(); }

bool lexer_force_path(lexer_path path) {
    if (!processor_has(path)) return false;
    chosen_path = path;
    return true;
}

const char* lexer_path_name(lexer_path path) {
    switch (path) {
    case LEXER_PATH_SCALAR: return "scalar";
    case LEXER_PATH_SSE2: return "sse2";
    case LEXER_PATH_AVX2: return "avx2";
    default: return "unknown";
    }
}

// One token at a time gains nothing from 32-byte blocks: nearly every token
// and blank run is decided by its first 16 bytes. The AVX2 path lexes single
// tokens as the SSE2 path does.
//
// The scalar path is kept out of line, so that the path of the processor is
// small enough to be inlined into the callers' loops.
__attribute__((noinline)) static token next_token_scalar(lexer_state* state) {
    return next_token<false>(state);
}

// The first call, before the path is chosen, and every call on the scalar
// path.
__attribute__((noinline)) static token next_token_unwide(lexer_state* state) {
    if (active_path() == LEXER_PATH_SCALAR) return next_token_scalar(state);
    return next_token<LEXER_BLOCKS>(state);
}

token lexer_next_token(lexer_state* state) {
#if !LEXER_BLOCKS
    return next_token<false>(state);  // the only path
#endif
    // One comparison: SSE2 and AVX2 are 1 and 2; the scalar path (0) and no
    // choice yet wrap round to large values.
    static_assert(LEXER_PATH_SSE2 == 1 && LEXER_PATH_AVX2 == 2, "the wide paths");
    if (__builtin_expect(chosen_path - 1 >= 2, 0)) return next_token_unwide(state);
    return next_token<LEXER_BLOCKS>(state);
}

// Tokens one call of next each after the n in tokens already, until the run
// is full or has taken TOKEN_INVALID or TOKEN_EOF.
template <token (*next)(lexer_state*)>
static int fill_run(lexer_state* state, token* tokens, int n, int capacity) {
    while (n < capacity) {
        token token = next(state);
        tokens[n++] = token;
        if (token.type <= TOKEN_EOF) break;  // TOKEN_INVALID or TOKEN_EOF
    }
    return n;
}

static int next_tokens_scalar(lexer_state* state, token* tokens, int capacity) {
    return fill_run<next_token_scalar>(state, tokens, 0, capacity);
}

#if LEXER_BLOCKS
// The block paths classify 64 bytes at once into bit masks, bit i for the
// byte at i, and take every token that lies wholly inside the block from
// them: token starts and last bytes are walked together with a bit scan and
// clearing the lowest bit, and one table look-up and one keyword check give
// the type, without a branch on the kind of token. Every block starts where
// the last one's whole tokens end, so no state crosses from block to block.
constexpr int block_size = 64;
// A name that starts in a block's last byte is compared with the keywords
// by one 8-byte load.
constexpr int block_reach = block_size + 8;

struct block_masks {
    uint64_t blank;  // the four blanks
    uint64_t name;   // letters, digits and '_': the bytes of a name
    uint64_t digit;
    uint64_t valid;  // blanks, name bytes and the five punctuation bytes
};

static uint64_t mask_of(block in_class) { return (uint32_t)_mm_movemask_epi8(in_class); }

static block_masks classify_sse2(const uint8_t* p) {
    block_masks masks = {0, 0, 0, 0};
    for (int i = 0; i < block_size; i += 16) {
        block bytes = load_block(p + i);
        block blank = blank_bytes(bytes);
        block digit = digit_bytes(bytes);
        block name = name_bytes(bytes);
        block punctuation =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('(')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(')'))),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}'))),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'))));
        masks.blank |= mask_of(blank) << i;
        masks.name |= mask_of(name) << i;
        masks.digit |= mask_of(digit) << i;
        masks.valid |= mask_of(_mm_or_si128(_mm_or_si128(blank, name), punctuation)) << i;
    }
    return masks;
}

#define LEXER_AVX2 __attribute__((target("avx2,bmi")))

typedef __m256i wide_block;

LEXER_AVX2 static wide_block wide_in_range(wide_block bytes, char low, int count) {
    wide_block shifted = _mm256_add_epi8(bytes, _mm256_set1_epi8((char)(-128 - low)));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8((char)(-128 + count)), shifted);
}

LEXER_AVX2 static wide_block wide_equal(wide_block bytes, char c) {
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

LEXER_AVX2 static uint64_t wide_mask_of(wide_block in_class) {
    return (uint32_t)_mm256_movemask_epi8(in_class);
}

LEXER_AVX2 static block_masks classify_avx2(const uint8_t* p) {
    block_masks masks = {0, 0, 0, 0};
    for (int i = 0; i < block_size; i += 32) {
        wide_block bytes = _mm256_loadu_si256((const wide_block*)(p + i));
        // A blank is the byte that its low four bits pick from this row:
        // ' ' at 0, '\t', '\n' and '\r' at 9, 10 and 13, and 0xff in every
        // other place, which only a byte from 0x80 up could equal, and those
        // pick 0.
        const char x = (char)0xff;
        const wide_block blanks =
            _mm256_setr_epi8(' ', x, x, x, x, x, x, x, x, '\t', '\n', x, x, '\r', x, x,  //
                             ' ', x, x, x, x, x, x, x, x, '\t', '\n', x, x, '\r', x, x);
        wide_block blank = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(blanks, bytes), bytes);
        wide_block digit = wide_in_range(bytes, '0', 10);
        wide_block name = _mm256_or_si256(
            _mm256_or_si256(wide_in_range(_mm256_or_si256(bytes, _mm256_set1_epi8(0x20)), 'a', 26),
                            digit),
            wide_equal(bytes, '_'));
        // The punctuation the same way: '(', ')', ';' and '}' at 8, 9, 11
        // and 13; '{' shares 11 with ';' and is compared apart.
        const wide_block marks =
            _mm256_setr_epi8(x, x, x, x, x, x, x, x, '(', ')', x, ';', x, '}', x, x,  //
                             x, x, x, x, x, x, x, x, '(', ')', x, ';', x, '}', x, x);
        wide_block punctuation = _mm256_or_si256(
            _mm256_cmpeq_epi8(_mm256_shuffle_epi8(marks, bytes), bytes), wide_equal(bytes, '{'));
        masks.blank |= wide_mask_of(blank) << i;
        masks.name |= wide_mask_of(name) << i;
        masks.digit |= wide_mask_of(digit) << i;
        masks.valid |= wide_mask_of(_mm256_or_si256(_mm256_or_si256(blank, name), punctuation))
                       << i;
    }
    return masks;
}

// The keywords as little-endian words, each in the row that its first byte
// plus its length picks out of eight (no two keywords share one); the other
// rows hold 0, which no token's bytes equal.
struct keyword_word_table {
    uint64_t bytes[8];
    ::token_type token_type[8];
    // By row and by whether the token equals the row's word: 0 where it
    // does not, TOKEN_IDENTIFIER ^ token_type where it does.
    uint32_t flip[8][2];
    // Every byte of a token of each length up to 8, within 8 bytes.
    uint64_t length_mask[block_size + 1];
};

static constexpr uint32_t keyword_word_row(uint32_t first, uint32_t length) {
    return (first + length) & 7;
}

static constexpr keyword_word_table make_keyword_words() {
    keyword_word_table table = {};
    for (const keyword_desc& keyword : keywords) {
        uint32_t row = keyword_word_row(keyword.buf[0], keyword.length);
        for (int i = 0; i < keyword.length; i++) {
            table.bytes[row] |= (uint64_t)keyword.buf[i] << (8 * i);
        }
        table.token_type[row] = keyword.token_type;
        table.flip[row][1] = TOKEN_IDENTIFIER ^ keyword.token_type;
    }
    for (int length = 0; length <= block_size; length++) {
        table.length_mask[length] = length >= 8 ? ~(uint64_t)0 : ((uint64_t)1 << (8 * length)) - 1;
    }
    return table;
}

static constexpr keyword_word_table keyword_words = make_keyword_words();

static constexpr bool keyword_words_distinct() {
    for (const keyword_desc& keyword : keywords) {
        if (keyword_words.token_type[keyword_word_row(keyword.buf[0], keyword.length)] !=
            keyword.token_type) {
            return false;
        }
    }
    return true;
}
static_assert(keyword_words_distinct(), "each keyword has a word row of its own");

// The type of the token of the given length at text, which start_type gives
// by its first byte, or a keyword's type where a name spells one. The
// token's bytes, cut to its length, equal a keyword's word only when they
// are that keyword: a shorter token lacks one of its letters, a longer one
// has a byte where the word has 0. Eight bytes from text must be readable.
static token_type block_token_type(const uint8_t* text, uint64_t length) {
    uint32_t first = text[0];
    uint32_t row = keyword_word_row(first, (uint32_t)length);
    uint64_t bytes;
    memcpy(&bytes, text, 8);
    bool equal = (bytes & keyword_words.length_mask[length]) == keyword_words.bytes[row];
    // A look-up rather than a branch, as in find_keyword: only a name can
    // equal a keyword, so the type flips from TOKEN_IDENTIFIER to it.
    return (token_type)(char_classes.start_type[first] ^ keyword_words.flip[row][equal]);
}

// The highest set bit of a non-zero mask, as a mask.
static uint64_t highest_bit(uint64_t mask) { return (uint64_t)1 << (63 - __builtin_clzll(mask)); }

// The tokens of a run of blocks, for the block path that classify gives.
// Each block ends at the first token it cannot take whole: one that goes on
// past its last byte, an invalid byte, or a digit run that runs into a name.
// A block that starts with such a token leaves it to next_token.
template <block_masks (*classify)(const uint8_t*)>
__attribute__((always_inline)) static inline int next_tokens_blocks(lexer_state* state,
                                                                    token* tokens, int capacity) {
    const uint8_t* buf = state->buf;
    const int size = state->size;
    int p = state->offset;  // where the next block starts: blanks, then a token
    int n = 0;
    // The last bytes go through this copy, so that no load reaches index
    // size; the blanks after them end every run as the end of the input does.
    alignas(32) uint8_t tail[block_reach];
    while (capacity - n >= block_size) {
        int left = size - p;
        if (left <= 0) break;
        const uint8_t* bytes = buf + p;
        if (left < block_reach) {
            memcpy(tail, bytes, left);
            memset(tail + left, ' ', block_reach - left);
            bytes = tail;
        }
        block_masks masks = classify(bytes);
        uint64_t singles = ~(masks.blank | masks.name);  // punctuation and invalid bytes
        uint64_t run_starts = masks.name & ~(masks.name << 1);
        uint64_t starts = run_starts | singles;
        uint64_t lasts = (masks.name & ~(masks.name >> 1)) | singles;

        // The tokens the block cannot take, by their starts. The last byte
        // always stops the block, so that there is always a stop: the block
        // then takes 63 bytes where it could take 64, but decides without a
        // branch. A name in the last byte may go on: its run stops the
        // block, selected without a branch as well, since half of all
        // blocks end inside a name.
        uint64_t stops = ~masks.valid | (uint64_t)1 << 63;
        uint64_t last_run = highest_bit(run_starts | 1);
        stops |= last_run & (0 - (masks.name >> 63));
        // The bytes right after the digits of each run that starts with a
        // digit: the carry of the addition runs through those digits.
        uint64_t digit_starts = run_starts & masks.digit;
        uint64_t touching = (masks.digit + digit_starts) & ~masks.digit & masks.name;
        if (touching) stops |= highest_bit(digit_starts & ((touching & (0 - touching)) - 1));

        uint64_t before_stop = (stops & (0 - stops)) - 1;
        starts &= before_stop;
        // Each token's end, one past its last byte: no token taken ends in
        // the last byte, which always stops the block.
        uint64_t ends = (lasts & before_stop) << 1;
        int taken = __builtin_ctzll(stops);
        if (taken == 0) {
            state->offset = p;
            token token = next_token<true>(state);
            tokens[n++] = token;
            if (token.type <= TOKEN_EOF) return n;
            p = state->offset;
            continue;
        }
        const uint8_t* origin = buf + p;
        token* out = tokens + n;
        while (starts) {
            uint64_t start = (uint64_t)__builtin_ctzll(starts);
            uint64_t end = (uint64_t)__builtin_ctzll(ends);
            starts &= starts - 1;
            ends &= ends - 1;
            *out++ = {block_token_type(bytes + start, end - start), origin + start, origin + end,
                      0};
        }
        n = (int)(out - tokens);
        p += taken;
    }
    if (n > 0) {
        state->offset = (int)(tokens[n - 1].end - buf);
        return n;
    }
    // Too little room for a block, or at the end: one token at a time.
    state->offset = p < size ? p : size;
    return fill_run<next_token<true>>(state, tokens, n, capacity);
}

// flatten: the classifier is inlined into the walk, with this path's
// instructions.
__attribute__((flatten)) static int next_tokens_sse2(lexer_state* state, token* tokens,
                                                     int capacity) {
    return next_tokens_blocks<classify_sse2>(state, tokens, capacity);
}

LEXER_AVX2 __attribute__((flatten)) static int next_tokens_avx2(lexer_state* state, token* tokens,
                                                                int capacity) {
    return next_tokens_blocks<classify_avx2>(state, tokens, capacity);
}
#endif

int lexer_next_tokens(lexer_state* state, token* tokens, int capacity) {
    switch (active_path()) {
#if LEXER_BLOCKS
    case LEXER_PATH_AVX2: return next_tokens_avx2(state, tokens, capacity);
    case LEXER_PATH_SSE2: return next_tokens_sse2(state, tokens, capacity);
#endif
    default: return next_tokens_scalar(state, tokens, capacity);
    }
}
