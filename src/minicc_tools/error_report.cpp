#include "error_report.h"

#include <string.h>

#include "error_message.h"
#include "text_escape.h"

// The colours gcc and clang use: the place in bold, "error:" in bold red,
// the caret in bold green.
static const char* const bold = "\033[1m";
static const char* const bold_red = "\033[1;31m";
static const char* const bold_green = "\033[1;32m";
static const char* const bold_cyan = "\033[1;36m";
static const char* const reset = "\033[0m";

// "FILE:LINE:COLUMN: ", the name shown as it reads: a file name may hold any
// byte but NUL, and none may reach the terminal as a control.
static void write_place(FILE* out, const char* file_name, source_place place, bool color) {
    fputs(color ? bold : "", out);
    write_shown(out, (const uint8_t*)file_name, (const uint8_t*)file_name + strlen(file_name));
    fprintf(out, ":%d:%d: %s", place.line, place.column, color ? reset : "");
}

// A line longer than this, as shown, is cut to a window of about this
// width around the caret, so that one error on a huge line stays short.
static const int shown_line_most = 160;

// Where a shown character starts: any byte but a continuation byte begins
// one, and so does a byte three continuation bytes after another (no
// character has more), so at most three steps back find a start.
static int character_start(const uint8_t* buf, int line_start, int at) {
    for (int step = 0; step < 3 && at > line_start && (buf[at] & 0xc0) == 0x80; step++) at--;
    return at;
}

// The bytes [from, to) of line shown as they read, and the caret under
// caret (the start of a character), the caret line keeping the line's tabs
// so that it lines up on any terminal. The line cut at either end has "..."
// there.
//
// A fix's text, when there is one (fix_text not null), goes on a line under
// the caret line, at the column of fix_at, as clang shows its fix-its; a fix
// outside what is shown gets no line.
static void write_shown_line(FILE* out, const uint8_t* buf, source_line line, int from, int to,
                             int caret, int gutter, bool color, int fix_at, const char* fix_text) {
    // At most shown_line_most bytes are shown, and the caret line has no
    // more columns than that: each line is put together here and written in
    // one call.
    char text[shown_line_most + 16];
    char blanks[shown_line_most + 16];
    char fix_blanks[shown_line_most + 16];
    int text_length = 0;
    int blanks_length = 0;
    int fix_blanks_length = 0;
    bool fix_shown = fix_text && fix_at >= from && fix_at <= to;
    const uint8_t* end = buf + to;
    if (from > line.start) {
        memcpy(text, "...", 3);
        memcpy(blanks, "   ", 3);
        memcpy(fix_blanks, "   ", 3);
        text_length = blanks_length = fix_blanks_length = 3;
    }
    for (const uint8_t* p = buf + from; p < end;) {
        shown_char shown = shown_char_at(p, end, true);
        if (text_length + shown.length > shown_line_most + 6) {
            // Cut short: a fix past the cut is not shown.
            if (fix_at >= (int)(p - buf)) fix_shown = false;
            break;
        }
        memcpy(text + text_length, shown.text, (size_t)shown.length);
        text_length += shown.length;
        // A tab stays a tab, so that the caret lines up whatever the
        // terminal's tab stops.
        bool tab = shown.text[0] == '\t';
        if (p < buf + caret) {
            if (tab) {
                blanks[blanks_length++] = '\t';
            } else {
                memset(blanks + blanks_length, ' ', (size_t)shown.columns);
                blanks_length += shown.columns;
            }
        }
        if (p < buf + fix_at) {
            if (tab) {
                fix_blanks[fix_blanks_length++] = '\t';
            } else {
                memset(fix_blanks + fix_blanks_length, ' ', (size_t)shown.columns);
                fix_blanks_length += shown.columns;
            }
        }
        p += shown.bytes;
    }
    if (to < line.end) {
        memcpy(text + text_length, "...", 3);
        text_length += 3;
    }
    fprintf(out, "%.*s\n%*s | %.*s%s^%s\n", text_length, text, gutter, "", blanks_length, blanks,
            color ? bold_green : "", color ? reset : "");
    if (!fix_shown) return;
    fprintf(out, "%*s | %.*s%s", gutter, "", fix_blanks_length, fix_blanks,
            color ? bold_green : "");
    const uint8_t* fix = (const uint8_t*)fix_text;
    write_shown(out, fix, fix + strlen(fix_text));
    fprintf(out, "%s\n", color ? reset : "");
}

// The part of the line of offset that a report may show: from the line's
// start, which the place's column gives, to its end, or on a line that goes
// on far past offset to a point well past the widest window (whatever lies
// beyond is cut anyway). So a report costs the same on a line of any length,
// and many errors on one long line cost no more than as many short ones.
static source_line line_around(const uint8_t* buf, int size, int offset, source_place place) {
    int start = offset - (place.column - 1);
    int far = shown_line_most + 8;
    int looked = size - offset < far ? size - offset : far;
    const void* lf = memchr(buf + offset, '\n', (size_t)looked);
    if (!lf) return {start, looked < far ? size : offset + far};
    int end = (int)((const uint8_t*)lf - buf);
    if (end > start && buf[end - 1] == '\r') end--;
    return {start, end};
}

// The source line of offset: whole when it is short, else the window of
// whole characters around the caret, centred where the line allows.
static void write_source_line(FILE* out, const uint8_t* buf, int size, int offset,
                              source_place place, int gutter, bool color, int fix_at,
                              const char* fix_text) {
    source_line line = line_around(buf, size, offset, place);
    // A character shows as 1 to 4 bytes for each of its bytes, so the window
    // lies within shown_line_most bytes of the caret on either side: only
    // those are measured, however long the line.
    int from = character_start(
        buf, line.start,
        offset - line.start > shown_line_most ? offset - shown_line_most : line.start);
    int to = line.end - offset > shown_line_most ? offset + shown_line_most : line.end;
    int before = 0;  // shown bytes of [from, the caret's character)
    int total = 0;   // shown bytes of [from, to)
    int caret = from;
    for (const uint8_t* p = buf + from; p < buf + to;) {
        shown_char shown = shown_char_at(p, buf + line.end, true);
        if (p - buf <= offset) {
            before = total;
            caret = (int)(p - buf);
        }
        total += shown.length;
        p += shown.bytes;
    }
    if (offset >= to) {
        before = total;
        caret = offset;
    }
    if (from == line.start && to == line.end && total <= shown_line_most) {
        write_shown_line(out, buf, line, from, to, caret, gutter, color, fix_at, fix_text);
        return;
    }
    // The window in shown bytes: centred on the caret, moved inside the
    // measured text where the caret is near an end; then the whole
    // characters inside it.
    int window_start = before - shown_line_most / 2;
    if (window_start > total - shown_line_most) window_start = total - shown_line_most;
    if (window_start < 0) window_start = 0;
    int window_end = window_start + shown_line_most;
    int start = -1;
    int end = from;
    int shown_at = 0;
    for (const uint8_t* p = buf + from; p < buf + to;) {
        shown_char shown = shown_char_at(p, buf + line.end, true);
        int at = (int)(p - buf);
        if (start < 0 && shown_at >= window_start) start = at;
        if (shown_at + shown.length > window_end) break;
        shown_at += shown.length;
        p += shown.bytes;
        end = (int)(p - buf);
    }
    if (start < 0) start = end;
    write_shown_line(out, buf, line, start, end, caret, gutter, color, fix_at, fix_text);
}

// place is the place of offset, which a caller may count as it goes. kind
// is "error" or "note".
static void write_report_at(FILE* out, const char* file_name, const uint8_t* buf, int size,
                            int offset, source_place place, const char* kind, const char* message,
                            bool color, int fix_at, const char* fix_text) {
    write_place(out, file_name, place, color);
    bool error = kind[0] == 'e';
    fprintf(out, "%s%s: %s%s\n", color ? (error ? bold_red : bold_cyan) : "", kind,
            color ? reset : "", message);

    // The gutter holds the line number; the caret line has blanks there.
    int gutter = fprintf(out, "%5d | ", place.line) - 3;
    write_source_line(out, buf, size, offset, place, gutter, color, fix_at, fix_text);
}

void write_error_report(FILE* out, const char* file_name, const uint8_t* buf, int size, int offset,
                        const char* message, bool color) {
    write_report_at(out, file_name, buf, size, offset, source_place_of(buf, offset), "error",
                    message, color, -1, nullptr);
}

// "FILE:LINE:COLUMN: note: NOTE", at the error's place.
static void write_note(FILE* out, const char* file_name, source_place place, const char* note,
                       bool color) {
    write_place(out, file_name, place, color);
    fprintf(out, "%snote: %s%s\n", color ? bold_cyan : "", color ? reset : "", note);
}

void write_located_error(FILE* out, const char* file_name, const uint8_t* buf, int size, int offset,
                         source_place place, const char* message, const char* note, bool color) {
    write_report_at(out, file_name, buf, size, offset, place, "error", message, color, -1, nullptr);
    if (note) write_note(out, file_name, place, note, color);
}

// A fix is shown where its text goes on the error's line: an insertion or a
// replacement whose text is not blank. Lines on either side of a line feed
// are other lines, so a fix that starts on another line is not shown.
static bool shows_fix(const reported_error* error, int* fix_at) {
    if (error->fix_count != 1) return false;
    const fix_edit* edit = &error->fix[0];
    if (edit->text[strspn(edit->text, " ")] == '\0') return false;
    if (edit->start_place.line != error->place.line) return false;
    *fix_at = edit->start;
    return true;
}

void write_reported_error(FILE* out, const char* file_name, const uint8_t* buf, int size,
                          const reported_error* error, bool color) {
    int fix_at = -1;
    bool fix = shows_fix(error, &fix_at);
    write_report_at(out, file_name, buf, size, error->offset, error->place, "error", error->message,
                    color, fix_at, fix ? error->fix[0].text : nullptr);
    if (error->note) write_note(out, file_name, error->place, error->note, color);
    for (int i = 0; i < error->related_count; i++) {
        const related_place* related = &error->related[i];
        write_report_at(out, file_name, buf, size, related->offset, related->place, "note",
                        related->message, color, -1, nullptr);
    }
}

void write_too_many_errors(FILE* out, const char* file_name, uint32_t limit, bool color) {
    fputs(color ? bold : "", out);
    write_shown(out, (const uint8_t*)file_name, (const uint8_t*)file_name + strlen(file_name));
    fprintf(out, ": %s%serror: %stoo many errors, stopping after %u\n", color ? reset : "",
            color ? bold_red : "", color ? reset : "", (unsigned)limit);
}
