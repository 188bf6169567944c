#include "error_report.h"

// The colours gcc and clang use: the place in bold, "error:" in bold red,
// the caret in bold green.
static const char* const bold = "\033[1m";
static const char* const bold_red = "\033[1;31m";
static const char* const bold_green = "\033[1;32m";
static const char* const bold_cyan = "\033[1;36m";
static const char* const reset = "\033[0m";

// place is the place of offset, which a caller may count as it goes.
static void write_report_at(FILE* out, const char* file_name, const uint8_t* buf, int size,
                            int offset, source_place place, const char* message, bool color) {
    source_line line = source_line_at(buf, size, offset);
    fprintf(out, "%s%s:%d:%d: %s%serror: %s%s\n", color ? bold : "", file_name, place.line,
            place.column, color ? reset : "", color ? bold_red : "", color ? reset : "", message);

    // The gutter holds the line number; the caret line has blanks there.
    int gutter = fprintf(out, "%5d | ", place.line) - 3;
    fwrite(buf + line.start, 1, (size_t)(line.end - line.start), out);
    fprintf(out, "\n%*s | ", gutter, "");
    for (int i = line.start; i < offset; i++) putc_unlocked(buf[i] == '\t' ? '\t' : ' ', out);
    fprintf(out, "%s^%s\n", color ? bold_green : "", color ? reset : "");
}

void write_error_report(FILE* out, const char* file_name, const uint8_t* buf, int size, int offset,
                        const char* message, bool color) {
    write_report_at(out, file_name, buf, size, offset, source_place_of(buf, offset), message,
                    color);
}

void write_located_error(FILE* out, const char* file_name, const uint8_t* buf, int size, int offset,
                         source_place place, const char* message, const char* note, bool color) {
    write_report_at(out, file_name, buf, size, offset, place, message, color);
    if (!note) return;
    fprintf(out, "%s%s:%d:%d: %s%snote: %s%s\n", color ? bold : "", file_name, place.line,
            place.column, color ? reset : "", color ? bold_cyan : "", color ? reset : "", note);
}

void write_too_many_errors(FILE* out, const char* file_name, uint32_t limit, bool color) {
    fprintf(out, "%s%s: %s%serror: %stoo many errors, stopping after %u\n", color ? bold : "",
            file_name, color ? reset : "", color ? bold_red : "", color ? reset : "",
            (unsigned)limit);
}
