/*
 * Builds a corpus from whole units of text, such as a function or a line, each put together by
 * random draws. generate_corpus seeds the generator from the kind, fills the vocabulary, then has
 * the kind's unit writer fill one text buffer again and again, copying each unit out until one no
 * longer fits. All draws come from a single rng state, so adding, dropping or reordering one
 * changes the bytes that follow it. The generator and the buffer are static, so calls must not
 * overlap.
 */
#include "corpus.h"

#include <stdlib.h>
#include <string.h>

// splitmix64: small, fast, and fully specified, so the corpora never change.
struct rng {
    uint64_t state;
};

// Only the addition changes the stored state; the shifts and multiplications scramble a copy of
// it, so the output never feeds back into the sequence.
static uint64_t rng_next(rng* r) {
    uint64_t z = (r->state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// Uniform in [0, n).
static uint32_t rng_below(rng* r, uint32_t n) {
    // Scales the upper 32 bits by n and keeps the whole part, without a division: for n = 10, an
    // upper half of 0x80000000 gives 5. The product is 64 bits wide and cannot overflow.
    return (uint32_t)(((rng_next(r) >> 32) * n) >> 32);
}

// One unit of text (a line, a function) is built here and copied out only
// if it fits whole, so that no corpus ends in the middle of a token.
struct text {
    char bytes[65536];
    size_t length;
};

// Nesting is bounded (blocks only above depth 3), so a unit stays far below
// the buffer; the check keeps a change to the grammar from overrunning it.
static void put(text* t, const char* s) {
    size_t n = strlen(s);
    // length never exceeds the buffer size, so this subtraction cannot wrap, as length + n could
    // in principle.
    if (n > sizeof t->bytes - t->length) abort();
    memcpy(t->bytes + t->length, s, n);
    t->length += n;
}

static void put_char(text* t, char c) {
    if (t->length == sizeof t->bytes) abort();
    t->bytes[t->length++] = c;
}

static const char* const keyword_texts[] = {"int", "void", "return", "if", "else"};

static bool is_keyword(const char* s) {
    for (const char* keyword : keyword_texts) {
        if (strcmp(s, keyword) == 0) return true;
    }
    return false;
}

static const char name_start_chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
static const char name_chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";

// An identifier of min_length to max_length characters that is no keyword.
static void make_name(rng* r, char* out, int min_length, int max_length) {
    // A keyword is thrown away and drawn again, length included. out needs max_length + 1 bytes
    // for the terminating NUL.
    for (;;) {
        int length = min_length + (int)rng_below(r, max_length - min_length + 1);
        // Lower case dominates real code; the other characters still occur.
        for (int i = 0; i < length; i++) {
            bool lower = rng_below(r, 4) != 0;
            if (i == 0) {
                // Drawing below 26 gives lower case only because both tables begin with a to z.
                // The - 1 keeps the table's NUL from being drawn.
                out[i] = lower ? name_start_chars[rng_below(r, 26)]
                               : name_start_chars[rng_below(r, sizeof name_start_chars - 1)];
            } else {
                out[i] = lower ? name_chars[rng_below(r, 26)]
                               : name_chars[rng_below(r, sizeof name_chars - 1)];
            }
        }
        out[length] = 0;
        if (!is_keyword(out)) return;
    }
}

static void put_constant(rng* r, text* t) {
    uint32_t pick = rng_below(r, 10);
    // Half of the constants have one digit, three in ten have two or three, and the rest four to
    // six. Each digit is drawn freely, so leading zeros such as 007 occur.
    int digits = pick < 5 ? 1 : pick < 8 ? 2 + (int)rng_below(r, 2) : 4 + (int)rng_below(r, 3);
    for (int i = 0; i < digits; i++) put_char(t, (char)('0' + rng_below(r, 10)));
}

// Real code reuses its names: the realistic corpus draws from a vocabulary.
constexpr int vocabulary_size = 2048;

struct generator {
    ::rng rng;
    // Twelve characters and a NUL. Nothing checks for duplicates, so a short name can fill several
    // slots and is then drawn more often.
    char vocabulary[vocabulary_size][13];
    // Points to a string literal. put_realistic_unit sets it before anything is indented; the
    // other kinds do not use it.
    const char* indent_unit;
};

static void put_vocabulary_name(generator* g, text* t) {
    put(t, g->vocabulary[rng_below(&g->rng, vocabulary_size)]);
}

static void put_operand(generator* g, text* t) {
    if (rng_below(&g->rng, 10) < 6) {
        put_constant(&g->rng, t);
    } else {
        put_vocabulary_name(g, t);
    }
}

static void put_indent(generator* g, text* t, int depth) {
    for (int i = 0; i < depth; i++) put(t, g->indent_unit);
}

// Declared early because statements and block bodies call each other.
static void put_block_body(generator* g, text* t, int depth);

static void put_code_statement(generator* g, text* t, int depth) {
    rng* r = &g->rng;
    uint32_t pick = rng_below(r, 100);
    // At depth 3 the two forms that open a block become plain returns, which ends the recursion. A
    // unit has at most 6 statements at depth 1, and each can hold two bodies of 4, so depth 3 has
    // at most 6 * 8 * 8 = 384 statements.
    if (depth >= 3 && pick >= 45 && pick < 60) pick = 0;
    if (depth >= 3 && pick >= 88 && pick < 95) pick = 20;
    put_indent(g, t, depth);
    // The bounds are cumulative percentages: 25 return a value, 20 are a one-line if, 15 an if
    // with a block, 15 a declaration, 13 a call, 7 a bare block and 5 an empty return.
    if (pick < 25) {
        put(t, "return ");
        put_operand(g, t);
        put(t, ";\n");
    } else if (pick < 45) {
        put(t, "if (");
        put_operand(g, t);
        put(t, ") return ");
        put_operand(g, t);
        put(t, ";\n");
        if (rng_below(r, 2)) {
            put_indent(g, t, depth);
            put(t, "else return ");
            put_operand(g, t);
            put(t, ";\n");
        }
    } else if (pick < 60) {
        put(t, "if (");
        put_operand(g, t);
        put(t, ") {\n");
        put_block_body(g, t, depth + 1);
        put_indent(g, t, depth);
        if (rng_below(r, 2)) {
            put(t, "} else {\n");
            put_block_body(g, t, depth + 1);
            put_indent(g, t, depth);
        }
        put(t, "}\n");
    } else if (pick < 75) {
        put(t, "int ");
        put_vocabulary_name(g, t);
        put(t, ";\n");
    } else if (pick < 88) {
        put_vocabulary_name(g, t);
        put_char(t, '(');
        if (rng_below(r, 2)) put_operand(g, t);
        put(t, ");\n");
    } else if (pick < 95) {
        put(t, "{\n");
        put_block_body(g, t, depth + 1);
        put_indent(g, t, depth);
        put(t, "}\n");
    } else {
        put(t, "return;\n");
    }
}

static void put_block_body(generator* g, text* t, int depth) {
    int count = 1 + (int)rng_below(&g->rng, 4);
    for (int i = 0; i < count; i++) put_code_statement(g, t, depth);
}

static void put_realistic_unit(generator* g, text* t) {
    rng* r = &g->rng;
    uint32_t style = rng_below(r, 10);
    g->indent_unit = style < 6 ? "    " : style < 8 ? "  " : "\t";
    uint32_t pick = rng_below(r, 10);
    // A fifth of the units are declarations: pick 0 ends as a variable, pick 1 as a function
    // prototype.
    if (pick < 2) {
        put(t, rng_below(r, 2) ? "int " : "void ");
        put_vocabulary_name(g, t);
        put(t, pick == 0 ? ";\n" : "(void);\n");
        return;
    }
    put(t, rng_below(r, 3) ? "int " : "void ");
    put_vocabulary_name(g, t);
    uint32_t parameters = rng_below(r, 3);
    if (parameters == 0) {
        put(t, "(void)");
    } else if (parameters == 1) {
        put(t, "(int ");
        put_vocabulary_name(g, t);
        put_char(t, ')');
    } else {
        put(t, "()");
    }
    put(t, rng_below(r, 5) ? " {\n" : "\n{\n");
    int count = 1 + (int)rng_below(r, 6);
    for (int i = 0; i < count; i++) put_code_statement(g, t, 1);
    put(t, "}\n\n");
}

static void put_words_unit(generator* g, text* t) {
    rng* r = &g->rng;
    // 4 to 15 words. The separator goes before every word but the first, since two words that
    // touched would lex as one.
    int count = 4 + (int)rng_below(r, 12);
    for (int i = 0; i < count; i++) {
        if (i > 0) {
            uint32_t pick = rng_below(r, 100);
            put(t, pick < 90 ? " " : pick < 96 ? "\t" : "  ");
        }
        if (rng_below(r, 10) < 3) {
            // The 5 must match the number of entries in keyword_texts.
            put(t, keyword_texts[rng_below(r, 5)]);
        } else {
            char name[13];
            make_name(r, name, 1, 12);
            put(t, name);
        }
    }
    put_char(t, '\n');
}

static void put_punctuation_unit(generator* g, text* t) {
    static const char punctuation[] = "(){};";
    rng* r = &g->rng;
    // A target of 40 to 99 characters, not a limit: the last step may add a six-digit constant and
    // its punctuation, so 98 can grow to 105. Counting from t->length relies on the caller having
    // emptied the buffer.
    int length = 40 + (int)rng_below(r, 60);
    while ((int)t->length < length) {
        uint32_t pick = rng_below(r, 100);
        if (pick < 88) {
            put_char(t, punctuation[rng_below(r, 5)]);
        } else if (pick < 97) {
            // A name or constant always ends at punctuation, so that digits
            // never run into a name.
            if (pick < 93) {
                char name[13];
                make_name(r, name, 1, 3);
                put(t, name);
            } else {
                put_constant(r, t);
            }
            put_char(t, punctuation[rng_below(r, 5)]);
        } else {
            put_char(t, ' ');
        }
    }
    put_char(t, '\n');
}

static void put_statement(generator* g, text* t, int depth) {
    rng* r = &g->rng;
    // Depth 4 forces a return, so at most four ifs nest; the || then also skips the draw.
    if (depth >= 4 || rng_below(r, 10) < 4) {
        put(t, "return ");
        put_constant(r, t);
        return;
    }
    put(t, "if (");
    put_constant(r, t);
    put(t, ") ");
    put_statement(g, t, depth + 1);
    // An else written here can follow an inner if that has none, and a parser then gives it to
    // that inner if. The text stays valid, but its tree may differ from this recursion.
    if (rng_below(r, 10) < 6) {
        put(t, rng_below(r, 4) ? " else " : "\nelse ");
        put_statement(g, t, depth + 1);
    }
}

static void put_statements_unit(generator* g, text* t) {
    put_statement(g, t, 0);
    // The line end also keeps the final constant apart from the next unit: "return 7" followed
    // directly by "if" would make the invalid token 7if.
    put_char(t, '\n');
}

const char* corpus_kind_name(corpus_kind kind) {
    switch (kind) {
    case CORPUS_REALISTIC: return "realistic";
    case CORPUS_WORDS: return "words";
    case CORPUS_PUNCTUATION: return "punctuation";
    case CORPUS_STATEMENTS: return "statements";
    default: return "unknown";
    }
}

void generate_corpus(corpus_kind kind, uint8_t* out, size_t size) {
    static generator g;  // large: the vocabulary
    g.rng.state = 0x6d696e6963630000u + kind;
    // Done for every kind, though only the realistic one reads the names. Skipping it for the
    // others would shift their draws and change their bytes.
    for (int i = 0; i < vocabulary_size; i++) make_name(&g.rng, g.vocabulary[i], 1, 12);

    static text unit;
    size_t length = 0;
    for (;;) {
        unit.length = 0;
        switch (kind) {
        case CORPUS_REALISTIC: put_realistic_unit(&g, &unit); break;
        case CORPUS_WORDS: put_words_unit(&g, &unit); break;
        case CORPUS_PUNCTUATION: put_punctuation_unit(&g, &unit); break;
        default: put_statements_unit(&g, &unit); break;
        }
        // length never exceeds size, so the subtraction cannot wrap. The first unit that does not
        // fit ends the loop, even if a shorter one might still have fitted.
        if (unit.length > size - length) break;
        memcpy(out + length, unit.bytes, unit.length);
        length += unit.length;
    }
    // The last unit did not fit: line ends make up the exact size.
    memset(out + length, '\n', size - length);
}
