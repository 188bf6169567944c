/*
 * Turns one failed read of a statement into what a user sees: a message, an optional note, at most
 * one edit that would mend the source, and the places these refer to. report_of_read gathers them
 * into one reported_error, handing the same statement_read to error_note, find_fix, find_related
 * and error_message. The note and the fix share close_keyword and c_statement_note, so a suggested
 * keyword and its edit agree. Both may lex past the token found, on a lexer state of their own.
 * Offsets are set first and turned into lines and columns last, because one cursor serves the
 * whole run.
 */
#include "error_message.h"

#include <stdio.h>
#include <string.h>

#include "ast_print.h"
#include "malloc.h"
#include "text_escape.h"
#include "token_facts.h"
#include "utf8.h"

// snprintf cuts the result at capacity and still ends it with a NUL. The longest kind (14
// characters), two quotes, 159 characters of text and " (U+10FFFF)" (11) come to 186, so the 200
// bytes that error_message provides are enough.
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
    // The search is bounded by the end of the buffer, not of the token, since the character may
    // run on past the invalid token. Other token types get 0 and fall through to the plain form.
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

// Each text starts with a blank and the default is empty, so the formats put %s straight after the
// word before it and need no case for a missing context.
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

static bool is_name_byte(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The type is tested first, so the first byte is read only for an invalid token and not at the end
// of the file. Plain digits are a TOKEN_CONSTANT and do not count here.
static bool is_digits_run(token token) {
    return token.type == TOKEN_INVALID && token.start[0] >= '0' && token.start[0] <= '9';
}

// Digits run into letters are named as the whole run, as a reader sees it:
// "found '0x10'", not the digits the lexer stopped at.
static void describe_found(token found, const uint8_t* buf, int size, char* out, int capacity) {
    if (!is_digits_run(found)) {
        describe_token(found, buf, size, out, capacity);
        return;
    }
    // For "0x10+1" the run grows over "x10" and stops at '+', giving '0x10'. The bound on the
    // buffer is tested before the byte is read.
    const uint8_t* end = found.end;
    while (end < buf + size && is_name_byte(*end)) end++;
    char text[160];
    escape_into(found.start, end, text, sizeof text);
    snprintf(out, (size_t)capacity, "'%s'", text);
}

// The fixed words, the longest context and the 199 characters found can hold stay well below
// error_message_capacity, which out must provide in full. A result that is no error still leaves a
// terminated string in out.
void error_message(const statement_read* read, const uint8_t* buf, int size, char* out) {
    char found[200];
    describe_found(read->found, buf, size, found, sizeof found);
    const char* context = context_text(read->context);
    switch (read->result) {
    case READ_EXPECTED_STATEMENT:
        snprintf(out, error_message_capacity, "expected a statement ('if' or 'return')%s, found %s",
                 context, found);
        return;
    case READ_EXPECTED_TOKEN:
        // A constant has no single spelling to quote, so it is named in words; other tokens are
        // quoted as they are written.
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
    // Any value above the limit of close_keyword, which is at most 2, means "not close". Returning
    // here also keeps the name's index inside the table; the keyword's length must be at most 16
    // too, and the longest in use has 6 letters.
    if (name_length > longest) return longest;
    int d[longest + 1][longest + 1];
    // Only the name is folded, so keywords must be passed in lower case. "IF" against "if" gives
    // 0.
    auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? (uint8_t)(c + 32) : c; };
    // The borders are the cost of deleting i letters of the name or inserting j letters of the
    // keyword; the loops below build on them.
    for (int i = 0; i <= name_length; i++) d[i][0] = i;
    for (int j = 0; j <= keyword_length; j++) d[0][j] = j;
    for (int i = 1; i <= name_length; i++) {
        for (int j = 1; j <= keyword_length; j++) {
            int cost = lower(name[i - 1]) == (uint8_t)keyword[j - 1] ? 0 : 1;
            int best = d[i - 1][j - 1] + cost;
            if (d[i - 1][j] + 1 < best) best = d[i - 1][j] + 1;
            if (d[i][j - 1] + 1 < best) best = d[i][j - 1] + 1;
            // The swap step. For "retrun" and "return", i = 5 and j = 5 find 'r','u' against
            // 'u','r', so the cell is d[3][3] + 1 = 1 and the whole distance is 1, where two
            // replacements would cost 2. The tests on i and j keep the indexes two back inside the
            // strings.
            if (i > 1 && j > 1 && lower(name[i - 1]) == (uint8_t)keyword[j - 2] &&
                lower(name[i - 2]) == (uint8_t)keyword[j - 1] && d[i - 2][j - 2] + 1 < best) {
                best = d[i - 2][j - 2] + 1;
            }
            d[i][j] = best;
        }
    }
    return d[name_length][keyword_length];
}

// The keyword that may stand where the identifier does and is close to it,
// or null.
static const char* close_keyword(const statement_read* read) {
    const uint8_t* name = read->found.start;
    int length = (int)(read->found.end - read->found.start);
    // Short names get one edit only, or unrelated ones would match "if": "fi" is one swap away and
    // passes, while "x" is two edits away and does not.
    int most = length <= 3 ? 1 : 2;
    struct candidate {
        const char* keyword;
        bool may_stand;
    };
    // In this order, so that ties go to the first.
    const candidate candidates[] = {
        {"if", true},
        {"return", true},
        // Only where a statement starts at the top: inside a statement an
        // else cannot stand where a statement must.
        {"else", read->else_may_follow && read->context == CONTEXT_START},
    };
    const char* best = nullptr;
    // One above the limit, so that the strict comparison below both enforces the limit and keeps
    // the earlier candidate on a tie.
    int best_distance = most + 1;
    for (const candidate& c : candidates) {
        if (!c.may_stand) continue;
        int distance = edit_distance(name, length, c.keyword);
        if (distance < best_distance) {
            best = c.keyword;
            best_distance = distance;
        }
    }
    return best;
}

static const char* keyword_note(const char* keyword) {
    if (!keyword) return nullptr;
    // The first letter is enough, as the three candidates of close_keyword differ in it. A new
    // keyword there needs a case here and in find_fix.
    switch (keyword[0]) {
    case 'i': return "did you mean 'if'?";
    case 'r': return "did you mean 'return'?";
    default: return "did you mean 'else'?";
    }
}

static bool names(token token, const char* word) {
    size_t length = strlen(word);
    // Token text is not NUL-terminated, so the lengths are compared first; "format" does not match
    // "for". Case counts here, unlike in edit_distance.
    return (size_t)(token.end - token.start) == length && memcmp(token.start, word, length) == 0;
}

// The C statements that people write first and this language has not.
static const char* c_statement_note(token found) {
    static const char* const words[][2] = {
        {"while", "'while' is not part of this language; a statement is 'if' or 'return'"},
        {"for", "'for' is not part of this language; a statement is 'if' or 'return'"},
        {"do", "'do' is not part of this language; a statement is 'if' or 'return'"},
        {"switch", "'switch' is not part of this language; a statement is 'if' or 'return'"},
        {"break", "'break' is not part of this language; a statement is 'if' or 'return'"},
        {"continue", "'continue' is not part of this language; a statement is 'if' or 'return'"},
        {"goto", "'goto' is not part of this language; a statement is 'if' or 'return'"},
    };
    for (const auto& word : words) {
        if (names(found, word[0])) return word[1];
    }
    return nullptr;
}

// The token after the one that ends at offset.
static token token_at(const uint8_t* buf, int size, int offset) {
    // A separate lexer state, so looking ahead does not move the reader's own position.
    lexer_state lexer = {buf, offset, size};
    return lexer_next_token(&lexer);
}

// The byte after the token's first byte, not after its end; 0 where the buffer ends there.
static uint8_t byte_after(token token, const uint8_t* buf, int size) {
    return token.start + 1 < buf + size ? token.start[1] : 0;
}

// strchr also finds the terminating NUL, so without the first test a 0 byte would count as an
// operator.
static bool is_operator_byte(uint8_t c) { return c != 0 && strchr("+-*/%=<>!&|^~?", c) != nullptr; }

// The tests run from the particular to the general and the first match wins. Those before the look
// at read->result apply whatever the reader expected.
const char* error_note(const statement_read* read, const uint8_t* buf, int size) {
    token found = read->found;
    bool invalid = found.type == TOKEN_INVALID;
    // The end of the file has no byte to read, so 0 stands in and matches none of the characters
    // below.
    uint8_t first = found.type == TOKEN_EOF ? 0 : found.start[0];
    uint8_t second = byte_after(found, buf, size);
    if (invalid && first == '/' && (second == '/' || second == '*')) {
        return "there are no comments in this language; delete the comment";
    }
    if (invalid && first == '#') {
        return "there is no preprocessor in this language; delete the line";
    }
    if (found.type == TOKEN_LBRACE || found.type == TOKEN_RBRACE) {
        return "there are no blocks; an 'if' takes one statement";
    }
    // Before the test for an expected constant, so that "return 0x10" gets this note.
    if (is_digits_run(found)) return "a constant is decimal digits only";
    if (read->result == READ_EXPECTED_TOKEN && read->expected == TOKEN_CONSTANT) {
        if (invalid && (first == '-' || first == '+')) {
            return "a constant has no sign: it is unsigned decimal digits";
        }
        if (found.type == TOKEN_IDENTIFIER) {
            return read->context == CONTEXT_RETURN
                       ? "there are no variables; 'return' takes one constant, as in 'return 0'"
                       : "there are no variables; the condition is one constant, as in 'if (1)'";
        }
        return nullptr;
    }
    if (read->result != READ_EXPECTED_STATEMENT) return nullptr;
    switch (found.type) {
    case TOKEN_IDENTIFIER: {
        // The C words come before the spelling guess, and find_fix keeps the same order.
        const char* note = c_statement_note(found);
        return note ? note : keyword_note(close_keyword(read));
    }
    case TOKEN_SEMICOLON: return "statements take no ';' in this language";
    case TOKEN_INT:
    case TOKEN_VOID: {
        // Two tokens of lookahead tell "int main(" from "int x": only a name followed by '(' is
        // taken for a function.
        token name = token_at(buf, size, (int)(found.end - buf));
        if (name.type == TOKEN_IDENTIFIER &&
            token_at(buf, size, (int)(name.end - buf)).type == TOKEN_LPAREN) {
            return "there are no functions; write the statements on their own";
        }
        return "there are no declarations; a statement starts with 'if' or 'return'";
    }
    case TOKEN_ELSE:
        return read->context == CONTEXT_START ? "this 'else' has no 'if' to belong to" : nullptr;
    case TOKEN_INVALID:
        // In "return 1 + 2" the statement is complete at 1, so the '+' is met where the next
        // statement would start.
        if (read->context == CONTEXT_START && read->after_statement && is_operator_byte(first)) {
            return "there are no operators; 'return' takes one constant";
        }
        return nullptr;
    default: return nullptr;
    }
}

// The text is kept as a pointer and must be static. The places stay empty until report_of_read
// fills them, and the caller must keep within max_fix_edits; find_fix adds at most one edit.
static void add_edit(reported_error* out, int start, int end, const char* text) {
    out->fix[out->fix_count++] = {start, end, text, {}, {}};
}

// A fix only where it surely mends the error: applied alone, the error is
// gone and no other comes before its place.
static void find_fix(const statement_read* read, const uint8_t* buf, int size,
                     reported_error* out) {
    token found = read->found;
    int start = (int)(found.start - buf);
    int end = (int)(found.end - buf);
    if (read->result == READ_EXPECTED_STATEMENT && found.type == TOKEN_IDENTIFIER &&
        !c_statement_note(found)) {
        const char* keyword = close_keyword(read);
        if (!keyword) return;
        token_type next = token_at(buf, size, end).type;
        // A close spelling is not enough: the next token must be one that can follow the keyword.
        // "retrun 0" is mended, while "retrun x" gets only the note.
        bool fits = keyword[0] == 'i'   ? next == TOKEN_LPAREN
                    : keyword[0] == 'r' ? next == TOKEN_CONSTANT
                                        : next == TOKEN_IF || next == TOKEN_RETURN;
        if (fits) add_edit(out, start, end, keyword);
        return;
    }
    if (read->result == READ_EXPECTED_STATEMENT && found.type == TOKEN_SEMICOLON &&
        read->context == CONTEXT_START && read->after_statement) {
        // Where the bytes on either side would run together, a blank keeps
        // them apart.
        bool joins =
            start > 0 && end < size && is_name_byte(buf[start - 1]) && is_name_byte(buf[end]);
        // In "return 0;return 1" the ';' lies between '0' and 'r', and an empty text would leave
        // "0return", so a blank replaces it.
        add_edit(out, start, end, joins ? " " : "");
        return;
    }
    if (read->result != READ_EXPECTED_TOKEN) return;
    if (read->expected == TOKEN_RPAREN && (found.type == TOKEN_IF || found.type == TOKEN_RETURN)) {
        // The ')' goes right after the last token read, not before the one found, so it stays
        // beside the constant even when the next statement is on another line.
        int after_constant = (int)(read->last.end - buf);
        add_edit(out, after_constant, after_constant, ")");
    } else if (read->expected == TOKEN_LPAREN && found.type == TOKEN_CONSTANT) {
        // "if 1 return 0" becomes "if (1 return 0"; the ')' still missing is a later error, which
        // the rule above allows.
        add_edit(out, start, start, "(");
    }
}

static void find_related(const statement_read* read, const uint8_t* buf, reported_error* out) {
    // TOKEN_EOF as the related type means that there is no related place.
    if (read->related.type == TOKEN_EOF) return;
    const char* message =
        read->result == READ_NESTING ? "the outermost 'if' is here" : "to match this '('";
    out->related[out->related_count++] = {(int)(read->related.start - buf), {}, message};
}

// The cursor is shared with the reports before and after this one, so errors must be passed in
// source order.
void report_of_read(const statement_read* read, const uint8_t* buf, int size, place_cursor* places,
                    reported_error* out) {
    out->result = read->result;
    out->offset = (int)(read->found.start - buf);
    out->found_end = (int)(read->found.end - buf);
    out->expected = read->result == READ_EXPECTED_STATEMENT ? "statement"
                    : read->result == READ_EXPECTED_TOKEN   ? token_type_str(read->expected)
                                                            : nullptr;
    out->found = read->found.type;
    out->note = error_note(read, buf, size);
    // Both counts must be zero before the two calls below, which append at the count; out need not
    // be cleared by the caller.
    out->fix_count = 0;
    out->related_count = 0;
    find_fix(read, buf, size, out);
    find_related(read, buf, out);
    out->resume_offset = read->resume_offset;
    out->resume = read->resume;
    error_message(read, buf, size, out->message);
    // In the order of the offsets: a related place, a fix's start, the
    // error, a fix's end.
    for (int i = 0; i < out->related_count; i++) {
        out->related[i].place = place_cursor_at(places, out->related[i].offset);
    }
    for (int i = 0; i < out->fix_count; i++) {
        out->fix[i].start_place = place_cursor_at(places, out->fix[i].start);
    }
    out->place = place_cursor_at(places, out->offset);
    for (int i = 0; i < out->fix_count; i++) {
        // An insertion reuses its start place, because the cursor has already moved to the error.
        // In "if (1 return 0" the places asked for are 3 for the '(', 5 for the insertion and 6
        // for the error; asking for 5 again would go back.
        out->fix[i].end_place = out->fix[i].end == out->fix[i].start
                                    ? out->fix[i].start_place
                                    : place_cursor_at(places, out->fix[i].end);
    }
}
