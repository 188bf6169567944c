#include "printf.h"

#include <stdarg.h>

#include "string_parse.h"
#include "string_unparse.h"

enum format_type : uint32_t {
    FORMAT_BASE10_UNSIGNED = 0,
    FORMAT_BASE10 = 1,
    FORMAT_BASE10_64 = 2,
    FORMAT_POINTER = 3,
    FORMAT_BASE16 = 4,
    FORMAT_STRING = 5,
    FORMAT_CHAR = 6,
    FORMAT_PERCENT = 7,
};

struct format {
    format_type type;
    int pad_length;
    char fill_char;
};

void print_string(const char* s, int length) {
    for (int i = 0; i < length; i++) print_char(s[i]);
}

void print_bytes(const uint8_t* s, int length) {
    for (int i = 0; i < length; i++) print_char((char)s[i]);
}

void print_chars(const uint16_t* s, int length) {
    for (int i = 0; i < length; i++) print_char((char)(s[i] & 0xFF));
}

void print_cstring(const char* s) {
    for (; *s; s++) print_char(*s);
}

static bool conversion_type(char c, format_type* type) {
    switch (c) {
    case 'u': *type = FORMAT_BASE10_UNSIGNED; return true;
    case 'd': *type = FORMAT_BASE10; return true;
    case 'l': *type = FORMAT_BASE10_64; return true;
    case 'p': *type = FORMAT_POINTER; return true;
    case 'x': *type = FORMAT_BASE16; return true;
    case 's': *type = FORMAT_STRING; return true;
    case 'c': *type = FORMAT_CHAR; return true;
    case '%': *type = FORMAT_PERCENT; return true;
    default: return false;
    }
}

// One fill-and-pad group: a fill character (none when the group starts with
// '1' to '9', which is the blank fill), then a pad length read by
// parse_base10. Every group consumes at least one character.
static const char* parse_fill_pad(const char* format, struct format* ft) {
    if (*format == '\0') return format;
    if (*format >= '1' && *format <= '9') {
        ft->fill_char = ' ';
    } else {
        ft->fill_char = *format++;
    }
    return parse_base10(format, &ft->pad_length);
}

// The rest of a directive after its '%': groups until a conversion character
// or the end of the format, where the type stays as it was.
static const char* parse_escape(const char* format, struct format* ft) {
    while (*format != '\0') {
        if (conversion_type(*format, &ft->type)) return format + 1;
        format = parse_fill_pad(format, ft);
    }
    return format;
}

// The field's fill goes straight to the hook, so a pad length of any size
// needs no buffer beyond the digits themselves.
static void print_field(const char* digits, int length, const struct format* ft) {
    for (int i = length; i < ft->pad_length; i++) print_char(ft->fill_char);
    print_string(digits, length);
}

// The text before the next directive or the end of the format. One test
// sorts out the bytes above '%', which are most of any text.
static const char* print_text(const char* format) {
    for (;; format++) {
        char c = *format;
        if ((uint8_t)c <= (uint8_t)'%' && (c == '\0' || c == '%')) return format;
        print_char(c);
    }
}

// From the '%' of a directive to the end of the format. Out of line, so that
// a format without a directive pays nothing for it.
__attribute__((noinline)) static void print_directives(const char* format, va_list args) {
    while (*format != '\0') {
        // A bare "%s", the tree printer's one directive: no groups to read.
        if (format[1] == 's') {
            print_cstring(va_arg(args, const char*));
            format = print_text(format + 2);
            continue;
        }
        struct format ft = {FORMAT_BASE10_UNSIGNED, 0, '\0'};
        format = parse_escape(format + 1, &ft);
        char buf[20];  // the longest rendering: "-9223372036854775808"
        switch (ft.type) {
        case FORMAT_BASE10_UNSIGNED:
            print_field(buf, unparse_base10_unsigned(buf, va_arg(args, uint32_t), 0, 0), &ft);
            break;
        case FORMAT_BASE10:
            print_field(buf, unparse_base10(buf, va_arg(args, int32_t), 0, 0), &ft);
            break;
        case FORMAT_BASE10_64:
            print_field(buf, unparse_base10_64(buf, va_arg(args, int64_t), 0, 0), &ft);
            break;
        case FORMAT_POINTER:
            // The whole pointer: one 32-bit word on the 32-bit target.
            print_char('0');
            print_char('x');
            print_field(buf, unparse_base16_64(buf, (uintptr_t)va_arg(args, void*), 0, 0), &ft);
            break;
        case FORMAT_BASE16:
            print_field(buf, unparse_base16(buf, va_arg(args, uint32_t), 0, 0), &ft);
            break;
        case FORMAT_STRING: print_cstring(va_arg(args, const char*)); break;
        case FORMAT_CHAR: print_char((char)(va_arg(args, int) & 0xFF)); break;
        case FORMAT_PERCENT: print_char('%'); break;
        }
        format = print_text(format);
    }
}

void _printf(const char* format, ...) {
    format = print_text(format);
    if (*format == '\0') return;
    va_list args;
    va_start(args, format);
    print_directives(format, args);
    va_end(args);
}
