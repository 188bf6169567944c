#include "error_message.h"

#include <stdio.h>
#include <string.h>

#include "ast_print.h"
#include "malloc.h"
#include "text_escape.h"
#include "token_facts.h"
#include "utf8.h"

void describe_token(token token, const uint8_t* buf, int size, char* out, int capacity) {
    const char* kind = "";
    switch (token.type) {
    case TOKEN_EOF: snprintf(out, (size_t)capacity, "the end of the file"); return;
    case TOKEN_IDENTIFIER: kind = "identifier "; break;
    case TOKEN_CONSTANT: kind = "constant "; break;
    case TOKEN_INVALID: kind = "invalid token "; break;
    default: break;
    }
    // An invalid byte that starts a UTF-8 character is named as the whole
    // character: as itself from U+00A0 up, escaped below (C1 controls).
    uint32_t code_point = 0;
    int length =
        token.type == TOKEN_INVALID ? utf8_sequence(token.start, buf + size, &code_point) : 0;
    char text[160];
    if (length && code_point >= 0xa0) {
        snprintf(out, (size_t)capacity, "%s'%.*s' (U+%04X)", kind, length, (const char*)token.start,
                 (unsigned)code_point);
    } else if (length) {
        escape_into(token.start, token.start + length, text, sizeof text);
        snprintf(out, (size_t)capacity, "%s'%s' (U+%04X)", kind, text, (unsigned)code_point);
    } else {
        escape_into(token.start, token.end, text, sizeof text);
        snprintf(out, (size_t)capacity, "%s'%s'", kind, text);
    }
}

static const char* context_text(read_context context) {
    switch (context) {
    case CONTEXT_IF: return " after 'if'";
    case CONTEXT_LPAREN: return " as the condition";
    case CONTEXT_CONDITION: return " after the condition";
    case CONTEXT_THEN: return " after the condition";
    case CONTEXT_ELSE: return " after 'else'";
    case CONTEXT_RETURN: return " after 'return'";
    default: return "";
    }
}

void error_message(const statement_read* read, const uint8_t* buf, int size, char* out) {
    char found[200];
    describe_token(read->found, buf, size, found, sizeof found);
    const char* context = context_text(read->context);
    switch (read->result) {
    case READ_EXPECTED_STATEMENT:
        snprintf(out, error_message_capacity, "expected a statement ('if' or 'return')%s, found %s",
                 context, found);
        return;
    case READ_EXPECTED_TOKEN:
        if (read->expected == TOKEN_CONSTANT) {
            snprintf(out, error_message_capacity, "expected a constant%s, found %s", context,
                     found);
        } else {
            snprintf(out, error_message_capacity, "expected '%s'%s, found %s",
                     token_spelling(read->expected), context, found);
        }
        return;
    case READ_NESTING:
        snprintf(out, error_message_capacity,
                 "more than %d 'if' statements open inside one another", max_if_nesting);
        return;
    case READ_TREE_STORE:
        snprintf(out, error_message_capacity,
                 "the tree of this statement does not fit the tree store of %u bytes",
                 (unsigned)class_arena.size);
        return;
    default: snprintf(out, error_message_capacity, "no error"); return;
    }
}

// Edits between a name and a keyword, a swap of two neighbouring letters
// counting as one and a change of case as none (the optimal string
// alignment distance over lower-case letters); names are short, so a
// fixed table suffices and a longer name is never close.
static int edit_distance(const uint8_t* name, int name_length, const char* keyword) {
    constexpr int longest = 16;
    int keyword_length = (int)strlen(keyword);
    if (name_length > longest) return longest;
    int d[longest + 1][longest + 1];
    auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? (uint8_t)(c + 32) : c; };
    for (int i = 0; i <= name_length; i++) d[i][0] = i;
    for (int j = 0; j <= keyword_length; j++) d[0][j] = j;
    for (int i = 1; i <= name_length; i++) {
        for (int j = 1; j <= keyword_length; j++) {
            int cost = lower(name[i - 1]) == (uint8_t)keyword[j - 1] ? 0 : 1;
            int best = d[i - 1][j - 1] + cost;
            if (d[i - 1][j] + 1 < best) best = d[i - 1][j] + 1;
            if (d[i][j - 1] + 1 < best) best = d[i][j - 1] + 1;
            if (i > 1 && j > 1 && lower(name[i - 1]) == (uint8_t)keyword[j - 2] &&
                lower(name[i - 2]) == (uint8_t)keyword[j - 1] && d[i - 2][j - 2] + 1 < best) {
                best = d[i - 2][j - 2] + 1;
            }
            d[i][j] = best;
        }
    }
    return d[name_length][keyword_length];
}

// The keyword that may stand where the identifier does and is close to it.
static const char* keyword_note(const statement_read* read) {
    const uint8_t* name = read->found.start;
    int length = (int)(read->found.end - read->found.start);
    int most = length <= 3 ? 1 : 2;
    struct candidate {
        const char* keyword;
        const char* note;
        bool may_stand;
    };
    // In this order, so that ties go to the first.
    const candidate candidates[] = {
        {"if", "did you mean 'if'?", true},
        {"return", "did you mean 'return'?", true},
        {"else", "did you mean 'else'?", read->else_may_follow},
    };
    const char* best = nullptr;
    int best_distance = most + 1;
    for (const candidate& c : candidates) {
        if (!c.may_stand) continue;
        int distance = edit_distance(name, length, c.keyword);
        if (distance < best_distance) {
            best = c.note;
            best_distance = distance;
        }
    }
    return best;
}

const char* error_note(const statement_read* read) {
    token_type found = read->found.type;
    if (found == TOKEN_LBRACE || found == TOKEN_RBRACE) {
        return "there are no blocks; an 'if' takes one statement";
    }
    if (found == TOKEN_INVALID && read->found.start[0] >= '0' && read->found.start[0] <= '9') {
        return "a constant is decimal digits only";
    }
    if (read->result != READ_EXPECTED_STATEMENT) return nullptr;
    switch (found) {
    case TOKEN_IDENTIFIER: return keyword_note(read);
    case TOKEN_SEMICOLON: return "statements take no ';' in this language";
    case TOKEN_INT:
    case TOKEN_VOID: return "there are no declarations; a statement starts with 'if' or 'return'";
    default: return nullptr;
    }
}

void report_of_read(const statement_read* read, const uint8_t* buf, int size, reported_error* out) {
    out->result = read->result;
    out->offset = (int)(read->found.start - buf);
    out->found_end = (int)(read->found.end - buf);
    out->expected = read->result == READ_EXPECTED_STATEMENT ? "statement"
                    : read->result == READ_EXPECTED_TOKEN   ? token_type_str(read->expected)
                                                            : nullptr;
    out->found = read->found.type;
    out->note = error_note(read);
    error_message(read, buf, size, out->message);
}
