// _printf over formats from the input. The format is the input up to its
// first NUL; the bytes after it supply the arguments, eight for each
// directive. The format is walked here with the directive rules (fill-and-pad
// groups until a conversion character or the end) and cut into pieces of one
// directive each, so that every piece is called with one argument of exactly
// the type its conversion takes. What the pieces write together must equal
// the output of a small model built on the C library's snprintf.
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capture.h"
#include "printf.h"

// Pad lengths beyond this write that many fill characters; such inputs are
// skipped to keep each run short.
static const int max_pad = 4096;

static const char* const strings[] = {"", "ab", "hello, world", "%d %s", "\x80\xff"};

struct directive {
    size_t end;  // index in the format just after the directive
    char conversion;
    int pad_length;
    char fill;
};

// The directive whose characters start at format[i], just after its '%'.
static directive read_directive(const char* format, size_t i) {
    directive d = {i, 'u', 0, '\0'};  // a directive cut off by the end is 'u'
    for (;;) {
        char c = format[i];
        if (c == '\0') break;
        if (strchr("udlpxsc%", c)) {
            d.conversion = c;
            i++;
            break;
        }
        // One group: a fill (a blank one when the group begins with 1 to 9),
        // then an optional '-' and digits, wrapping modulo 2^32.
        if (c >= '1' && c <= '9') {
            d.fill = ' ';
        } else {
            d.fill = c;
            i++;
        }
        bool negative = format[i] == '-';
        if (negative) i++;
        uint32_t magnitude = 0;
        for (; format[i] >= '0' && format[i] <= '9'; i++) {
            magnitude = magnitude * 10 + (uint32_t)(format[i] - '0');
        }
        d.pad_length = (int32_t)(negative ? 0u - magnitude : magnitude);
    }
    d.end = i;
    return d;
}

struct text {
    char data[1 << 16];
    size_t size;
};

static void append(text* t, const char* s, size_t n) {
    if (t->size + n > sizeof t->data) abort();
    memcpy(t->data + t->size, s, n);
    t->size += n;
}

static void append_field(text* t, const char* digits, const directive* d) {
    int n = (int)strlen(digits);
    for (int i = n; i < d->pad_length; i++) append(t, &d->fill, 1);
    append(t, digits, (size_t)n);
}

// Calls _printf on one piece with its argument, and appends to the model what
// the piece must write.
static void run_piece(const char* piece, size_t literal, const directive* d, uint64_t v,
                      text* model) {
    append(model, piece, literal);
    char digits[32];
    switch (d->conversion) {
    case 'u':
        _printf(piece, (uint32_t)v);
        snprintf(digits, sizeof digits, "%" PRIu32, (uint32_t)v);
        append_field(model, digits, d);
        break;
    case 'd':
        _printf(piece, (int32_t)(uint32_t)v);
        snprintf(digits, sizeof digits, "%" PRId32, (int32_t)(uint32_t)v);
        append_field(model, digits, d);
        break;
    case 'l':
        _printf(piece, (int64_t)v);
        snprintf(digits, sizeof digits, "%" PRId64, (int64_t)v);
        append_field(model, digits, d);
        break;
    case 'p':
        _printf(piece, (void*)(uintptr_t)v);
        snprintf(digits, sizeof digits, "%" PRIxPTR, (uintptr_t)v);
        append(model, "0x", 2);
        append_field(model, digits, d);
        break;
    case 'x':
        _printf(piece, (uint32_t)v);
        snprintf(digits, sizeof digits, "%" PRIx32, (uint32_t)v);
        append_field(model, digits, d);
        break;
    case 's': {
        const char* s = strings[v % (sizeof strings / sizeof strings[0])];
        _printf(piece, s);
        append(model, s, strlen(s));
        break;
    }
    case 'c': {
        _printf(piece, (int)(int32_t)(uint32_t)v);
        char c = (char)(v & 0xFF);
        append(model, &c, 1);
        break;
    }
    case '%':
        _printf(piece);
        append(model, "%", 1);
        break;
    default: abort();
    }
}

static text model;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const uint8_t* nul = (const uint8_t*)memchr(data, 0, size);
    size_t format_size = nul ? (size_t)(nul - data) : size;
    char* format = (char*)malloc(format_size + 1);
    memcpy(format, data, format_size);
    format[format_size] = '\0';
    const uint8_t* args = nul ? nul + 1 : data + size;
    size_t args_size = (size_t)(data + size - args);

    // First pass: skip formats that ask for huge fields, and bound what the
    // whole format can write.
    size_t most = format_size;
    for (size_t i = 0; i < format_size; i++) {
        if (format[i] != '%') continue;
        directive d = read_directive(format, i + 1);
        if (strchr("udlpx", d.conversion) && d.pad_length > max_pad) {
            free(format);
            return 0;
        }
        most += 32 + (d.pad_length > 0 ? (size_t)d.pad_length : 0);
        i = d.end - 1;
    }
    if (most > sizeof model.data) {
        free(format);
        return 0;
    }

    model.size = 0;
    capture out;
    capture_begin(&out);
    size_t piece_start = 0;
    size_t arg_index = 0;
    char* piece = (char*)malloc(format_size + 1);
    for (size_t i = 0; i < format_size;) {
        size_t percent = i;
        while (percent < format_size && format[percent] != '%') percent++;
        if (percent == format_size) {
            // Plain text to the end.
            memcpy(piece, format + piece_start, format_size - piece_start);
            piece[format_size - piece_start] = '\0';
            _printf(piece);
            append(&model, piece, format_size - piece_start);
            break;
        }
        directive d = read_directive(format, percent + 1);
        size_t n = d.end - piece_start;
        memcpy(piece, format + piece_start, n);
        piece[n] = '\0';
        uint64_t v = 0;
        for (size_t b = 0; b < 8; b++) {
            size_t k = arg_index * 8 + b;
            if (k < args_size) v |= (uint64_t)args[k] << (8 * b);
        }
        if (d.conversion != '%') arg_index++;
        run_piece(piece, percent - piece_start, &d, v, &model);
        i = piece_start = d.end;
    }
    capture_end(&out);
    fuzz_check(out.size == model.size && memcmp(out.data, model.data, model.size) == 0,
               "format '%s': wrote %zu bytes '%.*s', expected %zu bytes '%.*s'", format, out.size,
               (int)out.size, out.data, model.size, (int)model.size, model.data);
    free(out.data);
    free(piece);
    free(format);
    return 0;
}
