// Micro-benchmarks of the library: the lexer alone, the parser over it, the
// formatted printer and the number renderings beside the C library's, and
// the tree printer. Everything written to standard error goes to a stream
// that discards it, so the figures are the code's and not the terminal's.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "ast_print.h"
#include "corpus.h"
#include "lexer.h"
#include "malloc.h"
#include "parser.h"
#include "printf.h"
#include "string_unparse.h"

constexpr size_t mib = 1 << 20;

// The path the lexer chose for itself, restored after each forced one.
static lexer_path best_path = lexer_active_path();

// Each corpus is generated once, on first use, and kept for the run.
static const uint8_t* corpus(corpus_kind kind, size_t size) {
    static uint8_t* cache[CORPUS_KIND_COUNT][2];
    uint8_t** slot = &cache[kind][size == mib ? 0 : 1];
    if (!*slot) {
        *slot = (uint8_t*)malloc(size);
        if (!*slot) abort();
        generate_corpus(kind, *slot, size);
    }
    return *slot;
}

static void lexer_alone(benchmark::State& state) {
    corpus_kind kind = (corpus_kind)state.range(0);
    size_t size = (size_t)state.range(1) * mib;
    const uint8_t* buf = corpus(kind, size);
    int64_t tokens = 0;
    for (auto _ : state) {
        lexer_state lexer = {buf, 0, (int)size};
        tokens = 0;
        for (;;) {
            token token = lexer_next_token(&lexer);
            benchmark::DoNotOptimize(token);
            tokens++;
            if (token.type <= TOKEN_EOF) break;
        }
    }
    state.SetLabel(corpus_kind_name(kind));
    state.SetBytesProcessed(state.iterations() * (int64_t)size);
    state.counters["tokens/s"] =
        benchmark::Counter((double)tokens, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(lexer_alone)
    ->ArgNames({"corpus", "MiB"})
    ->ArgsProduct({{CORPUS_REALISTIC, CORPUS_WORDS, CORPUS_PUNCTUATION, CORPUS_STATEMENTS}, {1}})
    ->ArgsProduct({{CORPUS_REALISTIC, CORPUS_WORDS, CORPUS_PUNCTUATION}, {64}});

// The lexer a run of tokens at a time, as minicc lists them, on each path
// that this processor has.
static void lexer_runs(benchmark::State& state) {
    corpus_kind kind = (corpus_kind)state.range(0);
    size_t size = (size_t)state.range(1) * mib;
    lexer_path path = (lexer_path)state.range(2);
    if (!lexer_force_path(path)) {
        state.SkipWithError("path not supported here");
        return;
    }
    const uint8_t* buf = corpus(kind, size);
    static token tokens[512];
    int64_t count = 0;
    for (auto _ : state) {
        lexer_state lexer = {buf, 0, (int)size};
        count = 0;
        for (;;) {
            int n = lexer_next_tokens(&lexer, tokens, 512);
            benchmark::DoNotOptimize(tokens);
            count += n;
            if (tokens[n - 1].type <= TOKEN_EOF) break;
        }
    }
    lexer_force_path(best_path);
    state.SetLabel(std::string(corpus_kind_name(kind)) + " " + lexer_path_name(path));
    state.SetBytesProcessed(state.iterations() * (int64_t)size);
    state.counters["tokens/s"] =
        benchmark::Counter((double)count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(lexer_runs)
    ->ArgNames({"corpus", "MiB", "path"})
    ->ArgsProduct({{CORPUS_REALISTIC, CORPUS_WORDS, CORPUS_PUNCTUATION, CORPUS_STATEMENTS},
                   {1},
                   {LEXER_PATH_SCALAR, LEXER_PATH_SSE2, LEXER_PATH_AVX2}})
    ->ArgsProduct({{CORPUS_REALISTIC, CORPUS_WORDS, CORPUS_PUNCTUATION},
                   {64},
                   {LEXER_PATH_SCALAR, LEXER_PATH_SSE2, LEXER_PATH_AVX2}});

// The parser and its lexer together, the arena taken back after every
// statement as minicc-parse does; compare with lexer_alone on "statements".
static void parser_and_lexer(benchmark::State& state) {
    const uint8_t* buf = corpus(CORPUS_STATEMENTS, mib);
    int64_t statements = 0;
    for (auto _ : state) {
        token_reader reader = {false, {}, {buf, 0, (int)mib}};
        statements = 0;
        while (peek(&reader).type != TOKEN_EOF) {
            benchmark::DoNotOptimize(parse_statement(&reader));
            malloc_class_arena_reset();
            statements++;
        }
    }
    state.SetLabel("statements");
    state.SetBytesProcessed(state.iterations() * (int64_t)mib);
    state.counters["statements/s"] =
        benchmark::Counter((double)statements, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(parser_and_lexer);

// Values that vary from call to call, so that no rendering is folded away.
static const uint32_t values[] = {0u, 7u, 42u, 999u, 65535u, 1234567u, 4000000000u, 2147483648u};
constexpr size_t value_count = sizeof values / sizeof values[0];

// The conversion is named apart from the format, so that a padded format
// takes the argument its conversion reads.
static void printf_conversion(benchmark::State& state, const char* format, char conversion) {
    size_t i = 0;
    for (auto _ : state) {
        uint32_t v = values[i++ % value_count];
        switch (conversion) {
        case 'u': _printf(format, v); break;
        case 'd': _printf(format, (int32_t)v); break;
        case 'l': _printf(format, (int64_t)v * -3); break;
        case 'x': _printf(format, v); break;
        case 'p': _printf(format, (void*)(uintptr_t)v); break;
        case 's': _printf(format, "TOKEN_IDENTIFIER"); break;
        case 'c': _printf(format, (int)('a' + (v & 15))); break;
        default: _printf(format); break;
        }
    }
}
BENCHMARK_CAPTURE(printf_conversion, u, "%u", 'u');
BENCHMARK_CAPTURE(printf_conversion, d, "%d", 'd');
BENCHMARK_CAPTURE(printf_conversion, l, "%l", 'l');
BENCHMARK_CAPTURE(printf_conversion, x, "%x", 'x');
BENCHMARK_CAPTURE(printf_conversion, p, "%p", 'p');
BENCHMARK_CAPTURE(printf_conversion, s, "%s", 's');
BENCHMARK_CAPTURE(printf_conversion, c, "%c", 'c');
BENCHMARK_CAPTURE(printf_conversion, percent, "%%", '%');
BENCHMARK_CAPTURE(printf_conversion, u_pad_010, "%010u", 'u');
BENCHMARK_CAPTURE(printf_conversion, x_pad_08, "%08x", 'x');

// The renderings into a buffer, each beside snprintf doing the same job.
static void unparse_base10_unsigned(benchmark::State& state) {
    char s[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(unparse_base10_unsigned(s, values[i++ % value_count], 0, ' '));
        benchmark::ClobberMemory();
    }
}
static void snprintf_u(benchmark::State& state) {
    char s[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(s, sizeof s, "%u", values[i++ % value_count]));
        benchmark::ClobberMemory();
    }
}
static void unparse_base10(benchmark::State& state) {
    char s[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(unparse_base10(s, (int32_t)values[i++ % value_count], 0, ' '));
        benchmark::ClobberMemory();
    }
}
static void snprintf_d(benchmark::State& state) {
    char s[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(s, sizeof s, "%d", (int32_t)values[i++ % value_count]));
        benchmark::ClobberMemory();
    }
}
static void unparse_base10_64(benchmark::State& state) {
    char s[32];
    size_t i = 0;
    for (auto _ : state) {
        int64_t v = (int64_t)values[i++ % value_count] * -3000000007;
        benchmark::DoNotOptimize(unparse_base10_64(s, v, 0, ' '));
        benchmark::ClobberMemory();
    }
}
static void snprintf_lld(benchmark::State& state) {
    char s[32];
    size_t i = 0;
    for (auto _ : state) {
        long long v = (long long)values[i++ % value_count] * -3000000007;
        benchmark::DoNotOptimize(snprintf(s, sizeof s, "%lld", v));
        benchmark::ClobberMemory();
    }
}
static void unparse_base16(benchmark::State& state) {
    char s[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(unparse_base16(s, values[i++ % value_count], 8, '0'));
        benchmark::ClobberMemory();
    }
}
static void snprintf_08x(benchmark::State& state) {
    char s[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(s, sizeof s, "%08x", values[i++ % value_count]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(unparse_base10_unsigned);
BENCHMARK(snprintf_u);
BENCHMARK(unparse_base10);
BENCHMARK(snprintf_d);
BENCHMARK(unparse_base10_64);
BENCHMARK(snprintf_lld);
BENCHMARK(unparse_base16);
BENCHMARK(snprintf_08x);

// The tree printer on one statement of every form, nested four deep.
static void tree_printer(benchmark::State& state) {
    static const char text[] =
        "if (1) if (22) return 333 else if (4444) return 5 else return 66 else return 777";
    token_reader reader = {false, {}, {(const uint8_t*)text, 0, (int)sizeof text - 1}};
    malloc_class_arena_reset();
    statement* tree = parse_statement(&reader);
    for (auto _ : state) print_statement(0, tree);
    malloc_class_arena_reset();
}
BENCHMARK(tree_printer);

// print_char alone over a text of tree lines: the floor of a printer that
// writes one character a call, as the tree printer does.
static void print_char_loop(benchmark::State& state) {
    static char text[4096];
    static const char line[] = "      type=TOKEN_CONSTANT str=42\n";
    for (size_t i = 0; i < sizeof text; i++) text[i] = line[i % (sizeof line - 1)];
    for (auto _ : state) {
        for (char c : text) print_char(c);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)sizeof text);
}
BENCHMARK(print_char_loop);

int main(int argc, char** argv) {
    // The output hook writes to stderr: point it at a stream that discards.
    FILE* sink = fopen("/dev/null", "w");
    if (!sink) {
        perror("/dev/null");
        return 1;
    }
    stderr = sink;
    // The buffer minicc-parse gives standard error.
    static char sink_buffer[1 << 16];
    setvbuf(sink, sink_buffer, _IOFBF, sizeof sink_buffer);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
