#include "lexer.h"

struct keyword_desc {
    const uint8_t* buf;
    int length;
    ::token_type token_type;
};

static const keyword_desc keywords[] = {
    {(const uint8_t*)"int", 3, TOKEN_INT},       {(const uint8_t*)"void", 4, TOKEN_VOID},
    {(const uint8_t*)"return", 6, TOKEN_RETURN}, {(const uint8_t*)"if", 2, TOKEN_IF},
    {(const uint8_t*)"else", 4, TOKEN_ELSE},
};

// One byte of class bits per byte value, so that each test is a single load.
enum : uint8_t {
    CLASS_WHITESPACE = 1,
    CLASS_IDENTIFIER_START = 2,
    CLASS_DECIMAL_DIGIT = 4,
};

struct char_class_table {
    uint8_t bits[256];
};

static constexpr char_class_table make_char_classes() {
    char_class_table table = {};
    table.bits[' '] = CLASS_WHITESPACE;
    table.bits['\t'] = CLASS_WHITESPACE;
    table.bits['\r'] = CLASS_WHITESPACE;
    table.bits['\n'] = CLASS_WHITESPACE;
    for (int c = 'a'; c <= 'z'; c++) table.bits[c] = CLASS_IDENTIFIER_START;
    for (int c = 'A'; c <= 'Z'; c++) table.bits[c] = CLASS_IDENTIFIER_START;
    table.bits['_'] = CLASS_IDENTIFIER_START;
    for (int c = '0'; c <= '9'; c++) table.bits[c] = CLASS_DECIMAL_DIGIT;
    return table;
}

static constexpr char_class_table char_classes = make_char_classes();

static bool is_whitespace(uint8_t c) { return char_classes.bits[c] & CLASS_WHITESPACE; }

static bool is_identifier_start(uint8_t c) { return char_classes.bits[c] & CLASS_IDENTIFIER_START; }

static bool is_decimal_digit(uint8_t c) { return char_classes.bits[c] & CLASS_DECIMAL_DIGIT; }

static bool is_identifier_continue(uint8_t c) {
    return char_classes.bits[c] & (CLASS_IDENTIFIER_START | CLASS_DECIMAL_DIGIT);
}

static bool keyword_equal(const uint8_t* buf, int start, int end, const keyword_desc* keyword) {
    if (end - start != keyword->length) return false;
    for (int i = 0; i < keyword->length; i++) {
        if (buf[start + i] != keyword->buf[i]) return false;
    }
    return true;
}

static token_type find_keyword(const uint8_t* buf, int start, int end) {
    for (const keyword_desc& keyword : keywords) {
        if (keyword_equal(buf, start, end, &keyword)) return keyword.token_type;
    }
    return TOKEN_IDENTIFIER;
}

token lexer_next_token(lexer_state* state) {
    const uint8_t* buf = state->buf;
    int offset = state->offset;
    int size = state->size;

    while (offset < size && is_whitespace(buf[offset])) offset++;
    if (offset >= size) {
        state->offset = offset;
        return {TOKEN_EOF, buf + size, buf + size, 0};
    }

    int token_start = offset;
    uint8_t first = buf[offset++];
    token_type type;
    switch (first) {
    case '(': type = TOKEN_LPAREN; break;
    case ')': type = TOKEN_RPAREN; break;
    case '{': type = TOKEN_LBRACE; break;
    case '}': type = TOKEN_RBRACE; break;
    case ';': type = TOKEN_SEMICOLON; break;
    default:
        if (is_identifier_start(first)) {
            while (offset < size && is_identifier_continue(buf[offset])) offset++;
            type = find_keyword(buf, token_start, offset);
        } else if (is_decimal_digit(first)) {
            while (offset < size && is_decimal_digit(buf[offset])) offset++;
            // A digit run that runs into a name is no constant; the name is
            // left for the next call.
            bool touches_name = offset < size && is_identifier_start(buf[offset]);
            type = touches_name ? TOKEN_INVALID : TOKEN_CONSTANT;
        } else {
            type = TOKEN_INVALID;
        }
        break;
    }
    state->offset = offset;
    return {type, buf + token_start, buf + offset, 0};
}
