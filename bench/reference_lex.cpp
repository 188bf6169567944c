// The straightforward token listing that the fast driver is checked against:
// a byte-at-a-time lexer written directly from the rules of the language,
// one puts per token. Same command line, standard output and exit status as
// `minicc --lex FILE`; shares no code with it.
#include <stdio.h>
#include <stdlib.h>

static bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
static bool is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
static bool is_digit(int c) { return c >= '0' && c <= '9'; }

// True only if the whole word equals the keyword: "in" stops with keyword characters left over,
// "integer" with word characters left over.
static bool same(const unsigned char* s, long length, const char* keyword) {
    long i = 0;
    while (i < length && keyword[i] && s[i] == (unsigned char)keyword[i]) i++;
    return i == length && keyword[i] == 0;
}

static const char* word_name(const unsigned char* s, long length) {
    if (same(s, length, "int")) return "TOKEN_INT";
    if (same(s, length, "void")) return "TOKEN_VOID";
    if (same(s, length, "return")) return "TOKEN_RETURN";
    if (same(s, length, "if")) return "TOKEN_IF";
    if (same(s, length, "else")) return "TOKEN_ELSE";
    return "TOKEN_IDENTIFIER";
}

// A named array, because main tells an invalid token by comparing pointers; two equal string
// literals need not share an address.
static const char invalid[] = "TOKEN_INVALID";

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s --lex FILE\n", argv[0]);
        return 1;
    }
    FILE* file = fopen(argv[2], "rb");
    if (!file) {
        perror(argv[2]);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    // An empty file still asks for one byte, since malloc(0) may return null and would look like a
    // failure.
    unsigned char* buf = (unsigned char*)malloc(size > 0 ? size : 1);
    if (!buf || (long)fread(buf, 1, size, file) != size) {
        perror(argv[2]);
        return 1;
    }
    fclose(file);

    long i = 0;
    for (;;) {
        while (i < size && is_blank(buf[i])) i++;
        if (i == size) {
            puts("TOKEN_EOF");
            return 0;
        }
        // Stepping past the first byte here means each token takes at least one byte, so the loop
        // always advances.
        long start = i++;
        int c = buf[start];
        const char* name = invalid;
        if (c == '(')
            name = "TOKEN_LPAREN";
        else if (c == ')')
            name = "TOKEN_RPAREN";
        else if (c == '{')
            name = "TOKEN_LBRACE";
        else if (c == '}')
            name = "TOKEN_RBRACE";
        else if (c == ';')
            name = "TOKEN_SEMICOLON";
        else if (is_letter(c)) {
            while (i < size && (is_letter(buf[i]) || is_digit(buf[i]))) i++;
            name = word_name(buf + start, i - start);
        } else if (is_digit(c)) {
            while (i < size && is_digit(buf[i])) i++;
            // Digits that run into a letter or underscore are invalid as a whole: 42abc gives one
            // TOKEN_INVALID, not a constant and a name.
            name = i < size && is_letter(buf[i]) ? invalid : "TOKEN_CONSTANT";
        }
        // Printed before the test, so an invalid token is still listed as the last line before
        // status 1.
        puts(name);
        if (name == invalid) return 1;
    }
}
