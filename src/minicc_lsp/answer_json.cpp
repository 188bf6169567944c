/*
 * Turns byte-offset records into protocol JSON appended to one message_output. Small pieces go
 * through append_text and its kin; number-heavy parts are laid out by hand in space from
 * reserve_bytes and handed over with commit_bytes, so the reserved size must cover the longest
 * text. Offsets become line and character through a position_cursor, shared where offsets only
 * grow and started anew where they may go back. A function that stops halfway leaves its JSON
 * open, which works because a failed output is dropped as a whole.
 */
#include "answer_json.h"

#include <stdlib.h>
#include <string.h>

#include "diagnostics.h"
#include "document_outline.h"
#include "minicc_version.h"

// Room for the longest Range: two positions of two 10-digit numbers each.
constexpr size_t range_room = 128;

// Text the caller knows the length of, put together in the output's
// reserved room: a large answer is millions of these small pieces.
static char* copy_into(char* to, const char* text, size_t length) {
    // No bound is checked here: the caller must have reserved enough room for the whole record
    // before its first piece.
    memcpy(to, text, length);
    return to + length;
}

// The array's size counts the closing null byte, so size - 1 bytes are copied: ",0" has size 3 and
// gives 2. It takes literals only, as a char array holding a shorter string would be copied to its
// full size.
template <size_t size>
static char* copy_literal(char* to, const char (&literal)[size]) {
    return copy_into(to, literal, size - 1);
}

// At most 42 bytes: 13 for the opening and the character's name, 8 for the line's, 1 for the brace
// and two numbers of up to 10 digits.
static char* position_into(char* to, text_position p) {
    to = copy_literal(to, "{\"character\":");
    to = decimal_into(to, p.character);
    to = copy_literal(to, ",\"line\":");
    to = decimal_into(to, p.line);
    *to++ = '}';
    return to;
}

// At most 101 bytes, within range_room: two positions of 42 and 17 of names and punctuation. The
// end is written first for the order of names, though callers convert the start first. No null
// byte is added; the returned pointer marks the length.
static char* range_into(char* to, text_position start, text_position end) {
    to = copy_literal(to, "{\"end\":");
    to = position_into(to, end);
    to = copy_literal(to, ",\"start\":");
    to = position_into(to, start);
    *to++ = '}';
    return to;
}

// A Range over whole characters; the cursor goes on from the last offset
// converted, for offsets met in increasing order.
static void append_range(message_output* out, position_cursor* cursor, byte_range bytes) {
    // Both ends are converted before anything is written, start first, because the cursor moves
    // forward while the JSON wants the end first. The side tells which way an offset inside a
    // character is taken, so that the range covers whole characters.
    text_position start = position_at(cursor, bytes.start, SIDE_START);
    text_position end = position_at(cursor, bytes.end, SIDE_END);
    char* at = reserve_bytes(out, range_room);
    if (at) commit_bytes(out, range_into(at, start, end));
}

// The same for one range alone.
static void append_range(message_output* out, const text_view* text, byte_range bytes) {
    // A cursor of its own makes the order of calls free: callers with nested or backward ranges
    // use this overload.
    position_cursor cursor = position_cursor_start(text);
    append_range(out, &cursor, bytes);
}

static void append_string(message_output* out, const std::string& text) {
    append_json_string(out, text.data(), text.size());
}

// The client reads every later position in the encoding named here, so the text views given to the
// other writers must count in that same encoding.
void write_initialize_result(message_output* out, position_encoding encoding) {
    append_text(out,
                "{\"capabilities\":{"
                "\"codeActionProvider\":{\"codeActionKinds\":[\"quickfix\",\"source.fixAll\"]},"
                "\"completionProvider\":{\"resolveProvider\":false},"
                "\"definitionProvider\":true,"
                "\"documentFormattingProvider\":true,"
                "\"documentHighlightProvider\":true,"
                "\"documentRangeFormattingProvider\":true,"
                "\"documentSymbolProvider\":true,"
                "\"foldingRangeProvider\":true,"
                "\"hoverProvider\":true,"
                "\"positionEncoding\":");
    append_text(out, encoding == ENCODING_UTF8 ? "\"utf-8\"" : "\"utf-16\"");
    append_text(out,
                ",\"selectionRangeProvider\":true,"
                "\"semanticTokensProvider\":{\"full\":true,"
                "\"legend\":{\"tokenModifiers\":[],\"tokenTypes\":[");
    // The order is part of the protocol: a token's type is sent as an index into this list, and
    // write_semantic_tokens sends the token_class number itself. Entry c must therefore be the
    // name of class c.
    for (uint32_t c = 0; c < semantic_token_types; c++) {
        if (c) append_text(out, ",");
        append_json_cstring(out, token_class_name((::token_class)c));
    }
    // TextDocumentSyncKind.Incremental: the client sends the changes only.
    append_text(out,
                "]},\"range\":false},"
                "\"textDocumentSync\":{\"change\":2,\"openClose\":true}},"
                "\"serverInfo\":{\"name\":\"minicc-lsp\",\"version\":");
    append_json_cstring(out, MINICC_VERSION);
    append_text(out, "}}");
}

// Each token is sent as line delta, start delta, length, type and modifiers, relative to the token
// before. The tokens must come in increasing order: the shared cursor only goes forward, and the
// unsigned deltas would wrap otherwise.
void write_semantic_tokens(message_output* out, const text_view* text, semantic_tokens* tokens) {
    position_cursor cursor = position_cursor_start(text);
    text_position previous = {0, 0};
    append_text(out, "{\"data\":[");
    bool first = true;
    semantic_token t;
    while (semantic_token_next(tokens, &t)) {
        // No token holds a line end, so its two ends are on one line.
        text_position start = position_at(&cursor, t.bytes.start, SIDE_START);
        text_position end = position_at(&cursor, t.bytes.end, SIDE_END);
        uint32_t delta_line = start.line - previous.line;
        // The start is relative only within a line. Tokens at 2:4, 2:10 and 3:4 give the pairs
        // (2,4), (0,6) and (1,4), the first being measured from 0:0.
        uint32_t delta_start = delta_line ? start.character : start.character - previous.character;
        // Five integers with 21 bytes each: a comma and up to 20 digits, the most a 64-bit number
        // can have.
        char* at = reserve_bytes(out, 5 * 21);
        if (!at) break;
        if (!first) *at++ = ',';
        at = decimal_into(at, delta_line);
        *at++ = ',';
        at = decimal_into(at, delta_start);
        *at++ = ',';
        // The length is a difference of converted positions, so it is in the client's units and
        // not in bytes.
        at = decimal_into(at, end.character - start.character);
        *at++ = ',';
        at = decimal_into(at, t.token_class);
        // The modifier set is always 0, matching the empty tokenModifiers list in the legend.
        at = copy_literal(at, ",0");
        commit_bytes(out, at);
        // Deltas run from start to start, so the token's start is kept and not its end.
        previous = start;
        first = false;
    }
    append_text(out, "]}");
}

// The positions are taken in increasing order of offset (the statement's
// start and keyword, its branches, then its end), so one cursor serves all;
// the members are written in the order of their names, children first.
static void write_symbol(message_output* out, position_cursor* cursor,
                         const text_document* document, int32_t index) {
    outline_symbol symbol = outline_symbol_of(document, index);
    text_position start = position_at(cursor, symbol.bytes.start, SIDE_START);
    text_position keyword_end = position_at(cursor, symbol.keyword.end, SIDE_END);
    append_text(out, "{");
    // A negative index means no child. The second child is looked at only when there is a first,
    // so a lone branch must be in children[0].
    if (symbol.children[0] >= 0) {
        append_text(out, "\"children\":[");
        write_symbol(out, cursor, document, symbol.children[0]);
        if (symbol.children[1] >= 0) {
            append_text(out, ",");
            write_symbol(out, cursor, document, symbol.children[1]);
        }
        append_text(out, "],");
    }
    text_position end = position_at(cursor, symbol.bytes.end, SIDE_END);
    append_text(out, "\"detail\":");
    append_json_cstring(out, symbol.detail);
    append_text(out, ",\"kind\":");
    append_decimal(out, symbol.kind);
    // The name is one JSON string made of three parts: fixed text, the constant's bytes from the
    // source, and fixed text again. The body calls add no quotes; the opening one is written here
    // and the closing one starts the literal before the range.
    append_text(out, ",\"name\":\"");
    append_json_string_body(out, symbol.name_before, strlen(symbol.name_before));
    append_json_string_body(out, document->text.data() + symbol.constant.start,
                            symbol.constant.end - symbol.constant.start);
    append_json_string_body(out, symbol.name_after, strlen(symbol.name_after));
    // Two ranges and 29 bytes of names and punctuation, within the 32 allowed.
    char* at = reserve_bytes(out, 2 * range_room + 32);
    if (!at) return;
    at = copy_literal(at, "\",\"range\":");
    at = range_into(at, start, end);
    at = copy_literal(at, ",\"selectionRange\":");
    // The selection range begins at the statement's own start, so it lies inside the full range,
    // as the protocol demands.
    at = range_into(at, start, keyword_end);
    *at++ = '}';
    commit_bytes(out, at);
}

void write_document_symbols(message_output* out, const text_view* text,
                            const text_document* document) {
    position_cursor cursor = position_cursor_start(text);
    const minicc_document* parsed = document->parsed;
    append_text(out, "[");
    bool first = true;
    // A document without a parse gives an empty list; parsed is tested before each use.
    for (size_t i = 0; parsed && i < parsed->statement_count; i++) {
        // A statement with a parent is written by write_symbol inside that parent, so taking it
        // here too would list it twice.
        if (parsed->statements[i].parent >= 0) continue;
        if (!first) append_text(out, ",");
        write_symbol(out, &cursor, document, (int32_t)i);
        first = false;
    }
    append_text(out, "]");
}

void write_folding_ranges(message_output* out, const text_view* text,
                          const text_document* document) {
    const minicc_document* parsed = document->parsed;
    append_text(out, "[");
    // Only lines are needed. The starts come in increasing order, and each
    // end is near its start or the end before it: each is looked for from
    // the line of the one before.
    uint32_t start_line = 0, end_line = 0;
    bool first = true;
    for (size_t i = 0; parsed && i < parsed->statement_count; i++) {
        byte_range bytes = fold_of(parsed, i);
        // Both lines are updated before the one-line test below, so skipped statements still move
        // the search on for the next one.
        start_line = line_of_offset_from(text, start_line, bytes.start);
        end_line = line_of_offset_from(text, end_line, bytes.end);
        if (end_line <= start_line) continue;
        // The longest record takes 46 bytes: a comma, 11 and 13 for the names, two 10-digit
        // numbers and the brace.
        char* at = reserve_bytes(out, 64);
        if (!at) break;
        if (!first) *at++ = ',';
        at = copy_literal(at, "{\"endLine\":");
        at = decimal_into(at, end_line);
        at = copy_literal(at, ",\"startLine\":");
        at = decimal_into(at, start_line);
        *at++ = '}';
        commit_bytes(out, at);
        first = false;
    }
    append_text(out, "]");
}

void write_hover(message_output* out, const text_view* text, const hover_text* hover) {
    // The protocol takes null as the answer for nothing to show, so no empty object is made.
    if (!hover) return append_text(out, "null");
    append_text(out, "{\"contents\":{\"kind\":\"plaintext\",\"value\":");
    append_string(out, hover->text);
    append_text(out, "},\"range\":");
    append_range(out, text, hover->bytes);
    append_text(out, "}");
}

// DocumentHighlightKind.Text: the keywords are neither read nor written.
constexpr int highlight_kind_text = 1;

// A pair with no keywords gives an empty list. Each range gets its own cursor, so the keywords may
// be in any order.
void write_highlights(message_output* out, const text_view* text, const keyword_pair* pair) {
    append_text(out, "[");
    for (size_t i = 0; i < pair->count; i++) {
        append_text(out, i ? ",{\"kind\":" : "{\"kind\":");
        append_decimal(out, highlight_kind_text);
        append_text(out, ",\"range\":");
        append_range(out, text, pair->keywords[i]);
        append_text(out, "}");
    }
    append_text(out, "]");
}

void write_location(message_output* out, const text_view* text, const std::string& uri,
                    const byte_range* bytes) {
    if (!bytes) return append_text(out, "null");
    append_text(out, "{\"range\":");
    append_range(out, text, *bytes);
    append_text(out, ",\"uri\":");
    append_string(out, uri);
    append_text(out, "}");
}

// CompletionItemKind.Keyword, InsertTextFormat PlainText and Snippet.
constexpr int completion_kind_keyword = 14;
constexpr int insert_plain = 1;
constexpr int insert_snippet = 2;

// The snippet flag decides how the client reads insert_text: as a snippet, where $ and braces have
// a meaning, or as plain text to insert as it stands.
void write_completion_items(message_output* out, const completion_item* items, size_t count) {
    append_text(out, "[");
    for (size_t i = 0; i < count; i++) {
        append_text(out, i ? ",{\"insertText\":" : "{\"insertText\":");
        append_string(out, items[i].insert_text);
        append_text(out, ",\"insertTextFormat\":");
        append_decimal(out, items[i].snippet ? insert_snippet : insert_plain);
        append_text(out, ",\"kind\":");
        append_decimal(out, completion_kind_keyword);
        append_text(out, ",\"label\":");
        append_json_cstring(out, items[i].label);
        append_text(out, "}");
    }
    append_text(out, "]");
}

// The range is in the document as it is now, while new_text is what takes its place: an empty
// range inserts and an empty text deletes. The length is passed apart, so new_text needs no null
// byte.
static void append_text_edit(message_output* out, const text_view* text, byte_range bytes,
                             const char* new_text, size_t length) {
    append_text(out, "{\"newText\":");
    append_json_string(out, new_text, length);
    append_text(out, ",\"range\":");
    append_range(out, text, bytes);
    append_text(out, "}");
}

// The protocol applies a list of edits as one change, so every range refers to the text before any
// of them, and the ranges must not overlap.
void write_text_edits(message_output* out, const text_view* text, const text_edit* edits,
                      size_t count) {
    append_text(out, "[");
    for (size_t i = 0; i < count; i++) {
        if (i) append_text(out, ",");
        append_text_edit(out, text, edits[i].bytes, edits[i].text, edits[i].length);
    }
    append_text(out, "]");
}

void write_format_edits(message_output* out, const text_view* text, const text_document* document,
                        const format_result* result) {
    if (result->edit_count == 0) return append_text(out, "[]");
    append_text(out, "[{\"newText\":\"");
    // The raw text is laid out in the reserved room after the opening quote and is not committed.
    // Nothing may be appended before the escaping below, since that works on these bytes where
    // they lie.
    char* into = reserve_bytes(out, format_edit_capacity(result));
    if (!into) return;
    text_edit edit;
    if (!format_edit_into(document, result, into, &edit)) {
        // The opening of the JSON is already in the output, so returning alone would leave a
        // broken answer; the flag has the whole answer dropped.
        out->failed = true;  // the answer is taken back at its end
        return;
    }
    // Only the length is passed, so the edit's text must begin exactly at into.
    escape_json_string_body_in_place(out, edit.length);
    append_text(out, "\",\"range\":");
    append_range(out, text, edit.bytes);
    append_text(out, "}]");
}

// The related places come before the error, so their positions are counted
// from their lines' starts rather than by the cursor of the errors.
static void append_related(message_output* out, const text_view* text,
                           const text_document* document, const error_extras* extras) {
    size_t count = extras->related_count;
    const minicc_related* related = extras->related;
    // With no related places the member is left out altogether, its leading comma included.
    if (count == 0) return;
    append_text(out, ",\"relatedInformation\":[");
    for (size_t i = 0; i < count; i++) {
        append_text(out, i ? ",{\"location\":{\"range\":" : "{\"location\":{\"range\":");
        append_range(out, text, related_token(document, &related[i]));
        append_text(out, ",\"uri\":");
        append_string(out, document->uri);
        append_text(out, "},\"message\":");
        append_json_cstring(out, related[i].message);
        append_text(out, "}");
    }
    append_text(out, "]");
}

// The cursor is shared between calls in write_diagnostics_params, so diagnostics must be passed in
// increasing order of offset. One without a code gets no code members and its extras are not read.
static void append_diagnostic(message_output* out, position_cursor* cursor,
                              const text_document* document, const diagnostic_record* d) {
    append_text(out, "{");
    if (d->code) {
        append_text(out, "\"code\":");
        append_json_cstring(out, d->code);
        append_text(out, ",\"codeDescription\":{\"href\":");
        append_string(out, error_code_href(d->code));
        append_text(out, "},");
    }
    append_text(out, "\"message\":\"");
    append_json_string_body(out, d->message, strlen(d->message));
    if (d->note) {
        // This is the two-character JSON escape for a line break, added raw; the note then goes on
        // in the same string as the message.
        append_text(out, "\\n");
        append_json_string_body(out, d->note, strlen(d->note));
    }
    append_text(out, "\",\"range\":");
    append_range(out, cursor, d->bytes);
    if (d->code) append_related(out, cursor->text, document, &d->extras);
    append_text(out, ",\"severity\":1,\"source\":\"minicc\"}");
}

// Leaves three brackets open: the edit list, changes and edit. The caller writes its TextEdits and
// then closes them with "]}}".
static void append_workspace_edit_start(message_output* out, const std::string& uri) {
    append_text(out, "\"edit\":{\"changes\":{");
    append_string(out, uri);
    append_text(out, ":[");
}

// Fix all's TextEdit: the fixed text written straight into the output, cut
// to what differs from the document and escaped there, never held beside
// the answer but where a later round than the first applies fixes.
static void append_fix_all_edit(message_output* out, const text_view* text,
                                const text_document* document, const code_action_list* list) {
    append_text(out, "{\"newText\":\"");
    // fix_all_length was counted by code_actions with the same first round that fix_all_into now
    // writes, so the document must not change between the two.
    char* into = reserve_bytes(out, list->fix_all_length);
    if (!into) return;
    fixed_source fixed = fix_all_into(document, into);
    if (fixed.status == FIX_NO_MEMORY) {
        out->failed = true;  // the answer is taken back at its end
        return;
    }
    if (fixed.text != into) {  // the later rounds' text in place of the first's
        // Nothing was committed since the first reservation, so this one takes the same place with
        // the new length. The pointer is taken again because the output may have moved to grow.
        into = reserve_bytes(out, fixed.length);
        if (into) memcpy(into, fixed.text, fixed.length);
        // Text outside the output belongs to this function. It is freed before the null test so
        // that both ways out release it.
        free(fixed.text);
        if (!into) return;
    }
    text_edit edit;
    if (!replacement_edit(document, 0, document->text.size(), into, fixed.length, &edit)) {
        out->failed = true;  // not so: the list offers fix all where the text changes
        return;
    }
    // The edit's text lies somewhere inside into, after the part it shares with the document. If
    // 100 leading bytes are shared, it starts at into + 100 and must move down to into, where the
    // escaping expects it; the two places can overlap, hence memmove.
    memmove(into, edit.text, edit.length);
    escape_json_string_body_in_place(out, edit.length);
    append_text(out, "\",\"range\":");
    append_range(out, text, edit.bytes);
    append_text(out, "}");
}

void write_code_actions(message_output* out, const text_view* text, const text_document* document,
                        const code_action_list* list) {
    append_text(out, "[");
    for (size_t i = 0; i < list->fixes.size(); i++) {
        const quick_fix* fix = &list->fixes[i];
        append_text(out, i ? ",{\"diagnostics\":[" : "{\"diagnostics\":[");
        // The diagnostic is built again from the error's index, so it reads the same as the
        // published one and the client can match the fix to it.
        diagnostic_record d = diagnostic_of(document, fix->error);
        // Each fix starts a new cursor, because append_related and the edits convert positions on
        // their own.
        position_cursor cursor = position_cursor_start(text);
        append_diagnostic(out, &cursor, document, &d);
        append_text(out, "],");
        append_workspace_edit_start(out, document->uri);
        for (size_t k = 0; k < fix->edit_count; k++) {
            const minicc_edit* e = &fix->edits[k];
            if (k) append_text(out, ",");
            append_text_edit(out, text, {(size_t)e->start.offset, (size_t)e->end.offset}, e->text,
                             strlen(e->text));
        }
        // Closes the edit list, changes and edit opened by append_workspace_edit_start.
        append_text(out, "]}},\"isPreferred\":true,\"kind\":\"quickfix\",\"title\":");
        append_string(out, fix->title);
        append_text(out, "}");
    }
    if (list->fix_all) {
        // Fix all comes last and needs a comma only if a quick fix was written; a request for
        // source.fixAll alone has none.
        append_text(out, list->fixes.empty() ? "{" : ",{");
        append_workspace_edit_start(out, document->uri);
        append_fix_all_edit(out, text, document, list);
        append_text(out,
                    "]}},\"kind\":\"source.fixAll\","
                    "\"title\":\"Fix all: apply every fix in the file\"}");
    }
    append_text(out, "]");
}

// Each chain must hold at least one range, as an empty one writes nothing between the commas.
void write_selection_ranges(message_output* out, const text_view* text,
                            const std::vector<std::vector<byte_range>>& chains) {
    append_text(out, "[");
    for (size_t c = 0; c < chains.size(); c++) {
        const std::vector<byte_range>& chain = chains[c];
        if (c) append_text(out, ",");
        // {"parent": {"parent": {"range": outermost}, "range": ...}, "range": innermost}
        for (size_t k = 0; k + 1 < chain.size(); k++) append_text(out, "{\"parent\":");
        // Chains are stored innermost first but written outermost first, since a parent's object
        // comes before its child's range. Three ranges give two parent openings, then chain[2],
        // chain[1] and chain[0], each closing its own object. Testing k before lowering it ends
        // the unsigned loop at 0.
        for (size_t k = chain.size(); k-- > 0;) {
            append_text(out, k + 1 == chain.size() ? "{\"range\":" : ",\"range\":");
            append_range(out, text, chain[k]);
            append_text(out, "}");
        }
    }
    append_text(out, "]");
}

void write_diagnostics_params(message_output* out, const text_view* text,
                              const text_document* document) {
    // One cursor serves the whole list, so the diagnostics must come in order of their starts.
    position_cursor cursor = position_cursor_start(text);
    append_text(out, "{\"diagnostics\":[");
    size_t count = diagnostic_count(document);
    for (size_t i = 0; i < count; i++) {
        if (i) append_text(out, ",");
        diagnostic_record d = diagnostic_of(document, i);
        append_diagnostic(out, &cursor, document, &d);
    }
    append_text(out, "],\"uri\":");
    append_string(out, document->uri);
    append_text(out, ",\"version\":");
    // The version tells the client which state of the document these positions belong to.
    append_signed(out, document->version);
    append_text(out, "}");
}

// Publishing replaces what the client holds for that URI, so an empty list removes the old marks.
// No version is sent.
void write_cleared_diagnostics_params(message_output* out, const std::string& uri) {
    append_text(out, "{\"diagnostics\":[],\"uri\":");
    append_string(out, uri);
    append_text(out, "}");
}

void write_show_message_params(message_output* out, int message_type, const std::string& message) {
    append_text(out, "{\"message\":");
    append_string(out, message);
    append_text(out, ",\"type\":");
    append_signed(out, message_type);
    append_text(out, "}");
}
