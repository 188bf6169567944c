#!/usr/bin/env python3
"""Turns the results of bench/run into a table (stdout and benchmarks.md) and
the data of the bar chart (chart.dat).

usage: report.py CORPUS_DIR RESULTS_DIR
"""
import json
import os
import subprocess
import sys

KINDS = ["realistic", "words", "punctuation"]
SIZES = ["64m", "1m"]
TARGETS = [("null", "/dev/null"), ("file", "a file")]
LIMIT = "cat-output"
# minicc --lex over the limit, at most, by corpus.
LIMIT_GOAL = {"realistic": 3, "words": 5, "punctuation": 5}


def load_hyperfine(path):
    with open(path) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def load_tsv(path):
    rows = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                key, name, value = line.rstrip("\n").split("\t")
                rows[(key, name)] = float(value) if value else None
    return rows


def main():
    corpus, results = sys.argv[1], sys.argv[2]
    memory = load_tsv(os.path.join(results, "memory.tsv"))
    callgrind = load_tsv(os.path.join(results, "callgrind.tsv"))
    footprint_kib = memory.get(("empty", "minicc"))
    out = []
    chart = {}
    goals = []

    out.append("# Benchmarks\n")
    out.append("Produced by `bench/run --docs` (see the end for the machine); the corpora come "
               "from `bench/gen_corpus.cpp` with a fixed seed. Times are hyperfine "
               "medians of whole processes; *x minicc* is the time over minicc's, *x limit* "
               "the time over `cat` of the expected output (the bytes minicc must write); "
               "MB/s and Mtokens/s are of the input; peak memory is the maximum resident "
               "set size from `/usr/bin/time -v`. Every timed run is pinned to one core "
               f"(`taskset -c {os.environ.get('BENCH_CORE', '2')}`), the two-core runs to cores 0 and 1.\n")
    for size in SIZES:
        for kind in KINDS:
            name = f"{kind}-{size}"
            input_bytes = os.path.getsize(os.path.join(corpus, name + ".c"))
            with open(os.path.join(corpus, name + ".tokens")) as f:
                tokens = sum(1 for _ in f)
            for target, target_text in TARGETS:
                runs = load_hyperfine(os.path.join(results, f"hyperfine-{name}-{target}.json"))
                minicc = runs["minicc"]["median"]
                limit = runs[LIMIT]["median"]
                out.append(f"\n## {name}.c ({input_bytes / 2**20:.0f} MiB, {tokens} tokens), "
                           f"standard output to {target_text}\n")
                out.append("| contender | median ms | x minicc | x limit | MB/s | Mtokens/s "
                           "| peak MiB |")
                out.append("|---|---:|---:|---:|---:|---:|---:|")
                for command, run in runs.items():
                    median = run["median"]
                    rss = memory.get((name, command))
                    rss_text = f"{rss / 1024:.1f}" if rss else "-"
                    out.append(f"| {command} | {median * 1e3:.1f} | {median / minicc:.2f} | "
                               f"{median / limit:.2f} | {input_bytes / median / 1e6:.0f} | "
                               f"{tokens / median / 1e6:.1f} | {rss_text} |")
                chart.setdefault((size, target), []).append(
                    (kind, {c: r["median"] / limit for c, r in runs.items()}))
                if size == "64m":
                    flex = runs["flex"]["median"]
                    re2c = runs["re2c"]["median"]
                    most = LIMIT_GOAL[kind]
                    goals.append((f"{name} > {target_text}: minicc / limit <= {most}",
                                  f"{minicc / limit:.2f}", minicc / limit <= most))
                    goals.append((f"{name} > {target_text}: flex / minicc >= 5, re2c / minicc >= 4",
                                  f"{flex / minicc:.2f}, {re2c / minicc:.2f}",
                                  flex / minicc >= 5 and re2c / minicc >= 4))
            rss = memory.get((name, "minicc"))
            if size == "64m" and rss and footprint_kib:
                over = rss - footprint_kib - input_bytes / 1024
                goals.append((f"{name}: peak memory - input - footprint <= 1 MiB",
                              f"{over / 1024:.2f} MiB", over <= 1024))

    # minicc-parse on the statements corpus, its limit cat of its own tree.
    name = "statements-16m"
    input_bytes = os.path.getsize(os.path.join(corpus, name + ".c"))
    tree_bytes = os.path.getsize(os.path.join(corpus, name + ".tree"))
    for target, target_text in TARGETS:
        path = os.path.join(results, f"hyperfine-parse-16m-{target}.json")
        if not os.path.exists(path):
            continue
        runs = load_hyperfine(path)
        parse = runs["minicc-parse"]["median"]
        limit = runs[LIMIT]["median"]
        out.append(f"\n## minicc-parse, {name}.c ({input_bytes / 2**20:.0f} MiB, a tree of "
                   f"{tree_bytes / 1e6:.0f} MB on standard error), to {target_text}\n")
        out.append("| contender | median ms | x minicc-parse | x limit | input MB/s | "
                   "output MB/s | peak MiB |")
        out.append("|---|---:|---:|---:|---:|---:|---:|")
        for command, run in runs.items():
            median = run["median"]
            rss = memory.get((name, command))
            rss_text = f"{rss / 1024:.1f}" if rss else "-"
            out.append(f"| {command} | {median * 1e3:.1f} | {median / parse:.2f} | "
                       f"{median / limit:.2f} | {input_bytes / median / 1e6:.0f} | "
                       f"{tree_bytes / median / 1e6:.0f} | {rss_text} |")
        goals.append((f"minicc-parse {name} > {target_text}: minicc-parse / limit <= 6",
                      f"{parse / limit:.2f}", parse / limit <= 6))

    # Two cores and the 32-bit build: reported, no goal.
    for kind in KINDS:
        name = f"{kind}-64m"
        path = os.path.join(results, f"hyperfine-{name}-2cores.json")
        if not os.path.exists(path):
            continue
        runs = load_hyperfine(path)
        minicc = runs["minicc"]["median"]
        limit = runs[LIMIT]["median"]
        input_bytes = os.path.getsize(os.path.join(corpus, name + ".c"))
        out.append(f"\n## {name}.c on two cores (`taskset -c 0,1`), standard output to "
                   "/dev/null, with the 32-bit build (reported, no goal)\n")
        out.append("| contender | median ms | x minicc | x limit | MB/s |")
        out.append("|---|---:|---:|---:|---:|")
        for command, run in runs.items():
            median = run["median"]
            out.append(f"| {command} | {median * 1e3:.1f} | {median / minicc:.2f} | "
                       f"{median / limit:.2f} | {input_bytes / median / 1e6:.0f} |")
        chart.setdefault(("64m", "2cores"), []).append(
            (kind, {c: r["median"] / limit for c, r in runs.items()}))

    micro_path = os.path.join(results, "micro.json")
    if os.path.exists(micro_path):
        with open(micro_path) as f:
            micro = json.load(f)["benchmarks"]
        medians = {b["run_name"]: b for b in micro if b.get("aggregate_name") == "median"}
        out.append("\n## Micro-benchmarks (Google Benchmark, medians of 3)\n")
        out.append("| benchmark | time | rate |")
        out.append("|---|---:|---|")
        for run_name, b in medians.items():
            rates = []
            if "bytes_per_second" in b:
                rates.append(f"{b['bytes_per_second'] / 1e6:.0f} MB/s")
            for counter in ("tokens/s", "statements/s"):
                if counter in b:
                    rates.append(f"{b[counter] / 1e6:.1f} M{counter}")
            label = b.get("label", "")
            out.append(f"| {run_name} {label} | {b['real_time']:.1f} {b['time_unit']} | "
                       f"{', '.join(rates)} |")
        # The lexer alone: in runs on the best path this processor has (the
        # driver's way), and one token a call (the parser's).
        for path in ("2", "1", "0"):
            lexer = medians.get(f"lexer_runs/corpus:0/MiB:64/path:{path}")
            if lexer and "bytes_per_second" in lexer:
                rate = lexer["bytes_per_second"] / 1e9
                goals.append((f"lexer alone in runs ({lexer.get('label', '')}), 64 MiB: "
                              ">= 1.5 GB/s", f"{rate:.2f} GB/s", rate >= 1.5))
                break
        lexer = medians.get("lexer_alone/corpus:0/MiB:64")
        if lexer:
            rate = lexer["bytes_per_second"] / 1e9
            goals.append(("lexer alone one token a call, realistic 64 MiB: >= 1.5 GB/s",
                          f"{rate:.2f} GB/s", rate >= 1.5))
        lexer = medians.get("lexer_alone/corpus:3/MiB:1")
        parser = medians.get("parser_and_lexer")
        if lexer and parser:
            ratio = parser["real_time"] / lexer["real_time"]
            goals.append(("parser and lexer over lexer alone, statements: <= 1.5",
                          f"{ratio:.2f}", ratio <= 1.5))

    if callgrind:
        out.append("\n## Instructions per input byte (callgrind, whole process, 1 MiB)\n")
        out.append("| corpus | minicc | reference | flex | re2c |")
        out.append("|---|---:|---:|---:|---:|")
        for kind in KINDS:
            name = f"{kind}-1m"
            size = os.path.getsize(os.path.join(corpus, name + ".c"))
            cells = [f"{callgrind[(name, c)] / size:.1f}" for c in
                     ("minicc", "reference", "flex", "re2c")]
            out.append(f"| {name} | " + " | ".join(cells) + " |")

    out.append("\n## Goals\n")
    out.append("| goal | measured | met |")
    out.append("|---|---:|---|")
    for goal, measured, met in goals:
        out.append(f"| {goal} | {measured} | {'yes' if met else 'no'} |")

    out.append("")
    if footprint_kib:
        out.append(f"minicc's own footprint (an empty file): {footprint_kib / 1024:.1f} MiB.")
    uname = os.uname()
    cpu = "unknown"
    if os.path.exists("/proc/cpuinfo"):
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    out.append(f"Machine: {cpu}, {os.cpu_count()} CPUs, {uname.sysname} {uname.release}.")
    try:
        commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True,
                                text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True, check=True).stdout.strip()
        out.append(f"Source: commit {commit}{' with local changes' if dirty else ''}.")
    except (OSError, subprocess.CalledProcessError):
        pass

    text = "\n".join(out) + "\n"
    sys.stdout.write(text)
    with open(os.path.join(results, "benchmarks.md"), "w") as f:
        f.write(text)

    # chart.dat: one block per panel, each row a corpus and its contenders'
    # times over the limit.
    with open(os.path.join(results, "chart.dat"), "w") as f:
        for size, target, contenders in (("64m", "null", ["minicc", "flex", "re2c", "cat-input"]),
                                         ("64m", "file", ["minicc", "flex", "re2c", "cat-input"]),
                                         ("1m", "null",
                                          ["minicc", "flex", "re2c", "clang", "cat-input"]),
                                         ("64m", "2cores", ["minicc", "minicc-m32", "flex",
                                                            "re2c"])):
            f.write("corpus " + " ".join(contenders) + "\n")
            for kind, ratios in chart.get((size, target), []):
                f.write(kind + " " + " ".join(f"{ratios[c]:.4f}" for c in contenders) + "\n")
            f.write("\n\n")


if __name__ == "__main__":
    main()
