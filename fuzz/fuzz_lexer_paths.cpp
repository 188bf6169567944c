// Every lexer path that this build and this processor have, over the same
// bytes, against the scalar path's plain byte loops: one token at a time and
// in runs of several capacities, with the input at every alignment to a
// 64-byte block and cut short so that it ends inside its last tokens. Each
// copy of the input ends where its allocation does, so that a read at index
// size is an overflow that AddressSanitizer reports.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "capture.h"
#include "lexer.h"

constexpr size_t max_size = 2048;
constexpr int block = 64;

static const lexer_path all_paths[] = {LEXER_PATH_SCALAR, LEXER_PATH_SSE2, LEXER_PATH_AVX2};

// The scalar path's tokens of buf[0, size) up to and including TOKEN_EOF,
// as offsets, and the cursor after each call.
struct listing {
    token_type type[max_size + 1];
    int start[max_size + 1];
    int end[max_size + 1];
    int offset[max_size + 1];
    int count;
};

static listing expected;

static void list_scalar(const uint8_t* buf, int size) {
    if (!lexer_force_path(LEXER_PATH_SCALAR)) abort();
    lexer_state state = {buf, 0, size};
    expected.count = 0;
    for (;;) {
        token t = lexer_next_token(&state);
        int i = expected.count++;
        expected.type[i] = t.type;
        expected.start[i] = (int)(t.start - buf);
        expected.end[i] = (int)(t.end - buf);
        expected.offset[i] = state.offset;
        if (t.type == TOKEN_EOF) break;
    }
}

static void check_token(const char* how, lexer_path path, int align, const uint8_t* buf, int i,
                        token t) {
    fuzz_check(i < expected.count, "%s, path %s, alignment %d: token %d past TOKEN_EOF", how,
               lexer_path_name(path), align, i);
    fuzz_check(t.type == expected.type[i] && t.start - buf == expected.start[i] &&
                   t.end - buf == expected.end[i] && t.value == 0,
               "%s, path %s, alignment %d: token %d is type %u [%td, %td) value %d, the scalar "
               "path's type %u [%d, %d)",
               how, lexer_path_name(path), align, i, (unsigned)t.type, t.start - buf, t.end - buf,
               t.value, (unsigned)expected.type[i], expected.start[i], expected.end[i]);
}

// One token at a time, then two calls more at the end.
static void check_single(lexer_path path, int align, const uint8_t* buf, int size) {
    lexer_state state = {buf, 0, size};
    for (int i = 0; i < expected.count + 2; i++) {
        token t = lexer_next_token(&state);
        int want = i < expected.count ? i : expected.count - 1;
        check_token("one at a time", path, align, buf, want, t);
        fuzz_check(state.offset == expected.offset[want], "path %s: offset %d after token %d",
                   lexer_path_name(path), state.offset, i);
    }
}

// Runs of up to capacity tokens, each ending early only after TOKEN_INVALID
// or TOKEN_EOF, and the cursor where as many single calls leave it.
static void check_runs(lexer_path path, int align, const uint8_t* buf, int size, int capacity) {
    static token tokens[max_size + 1];
    lexer_state state = {buf, 0, size};
    int i = 0;
    while (i < expected.count) {
        int n = lexer_next_tokens(&state, tokens, capacity);
        fuzz_check(n >= 1 && n <= capacity, "path %s: a run of %d for capacity %d",
                   lexer_path_name(path), n, capacity);
        for (int k = 0; k < n; k++) {
            check_token("in runs", path, align, buf, i + k, tokens[k]);
            fuzz_check(k == n - 1 || tokens[k].type > TOKEN_EOF,
                       "path %s: the run goes on after type %u", lexer_path_name(path),
                       (unsigned)tokens[k].type);
        }
        i += n;
        fuzz_check(state.offset == expected.offset[i - 1],
                   "path %s, capacity %d: offset %d after %d tokens, the scalar path's %d",
                   lexer_path_name(path), capacity, state.offset, i, expected.offset[i - 1]);
    }
    int n = lexer_next_tokens(&state, tokens, capacity);
    fuzz_check(n == 1 && tokens[0].type == TOKEN_EOF && tokens[0].start == buf + size,
               "path %s: after TOKEN_EOF a run of %d, type %u", lexer_path_name(path), n,
               (unsigned)tokens[0].type);
}

// A copy of data[0, size) that ends where its allocation ends, its first
// byte at the given offset from a 64-byte boundary.
static uint8_t* place(const uint8_t* data, int size, int align, void** allocation) {
    if (posix_memalign(allocation, block, (size_t)(align + size) + (align + size == 0)) != 0) {
        abort();
    }
    uint8_t* buf = (uint8_t*)*allocation + align;
    if (size) memcpy(buf, data, size);
    return buf;
}

static void check_paths(const uint8_t* data, int size, bool every_alignment) {
    void* allocation;
    uint8_t* buf = place(data, size, 0, &allocation);
    list_scalar(buf, size);
    free(allocation);
    for (lexer_path path : all_paths) {
        if (!lexer_force_path(path)) continue;
        for (int align = 0; align < (every_alignment ? block : 1); align++) {
            buf = place(data, size, align, &allocation);
            check_runs(path, align, buf, size, 512);
            // The single-token entry looks at 16 bytes at most, unaligned:
            // one alignment tells as much as all of them.
            if (align == 0) check_single(path, align, buf, size);
            if (align == 0 && every_alignment) {
                for (int capacity : {1, 2, 63, 64, 65, 130}) {
                    check_runs(path, align, buf, size, capacity);
                }
            }
            free(allocation);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_size) return 0;
    check_paths(data, (int)size, true);
    // Cut inside the last tokens: the input less each of its last 16 bytes.
    for (int cut = 1; cut <= 16 && cut <= (int)size; cut++) {
        check_paths(data, (int)size - cut, false);
    }
    return 0;
}
