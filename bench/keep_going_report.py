#!/usr/bin/env python3
"""The tables of bench/run-keep-going, in Markdown, from its results:
keep-going.json (hyperfine), keep-going-memory.tsv and
keep-going-instructions.tsv. Exits 1 if a ratio is above its bound.

Usage: keep_going_report.py RESULTS BASE HEAD RUNS CPU ERRORS_FILE_COUNTS
"""
import json
import os
import sys

# (this build, the one it is held against, the bound of their time ratio)
BOUNDS = [
    ("tree", "base-tree", 1.1),
    ("json", "base-json", 2.0),
    ("dot", "base-dot", 2.0),
    ("json-k-errors", "json-k-mended", 1.5),
]


def main():
    results, base_id, head_id, runs, cpu, error_counts = sys.argv[1:7]
    with open(os.path.join(results, "keep-going.json")) as f:
        timed = {r["command"]: r for r in json.load(f)["results"]}
    with open(os.path.join(results, "keep-going-instructions.tsv")) as f:
        instructions = {name: int(count) for name, count in (line.split() for line in f)}
    with open(os.path.join(results, "keep-going-memory.tsv")) as f:
        memory = [line.split() for line in f]

    def median(name):
        return timed[name]["median"] * 1000

    # The processor time of a run, which a busy machine blurs less than the
    # wall-clock time: a run that waits for the core does not count it.
    def processor_ms(name):
        return (timed[name]["user"] + timed[name]["system"]) * 1000

    print("<!-- bench/run-keep-going -->")
    print("## minicc-parse beside an earlier build, and reading on after errors")
    print()
    print(f"Produced by `bench/run-keep-going --docs {base_id} {runs} {cpu}`: this tree's "
          f"minicc-parse beside the build of commit {base_id}, all in one hyperfine run "
          f"({runs} runs each, `taskset -c {cpu}`, both streams to /dev/null). The file with no "
          "error is statements-16m.c (16 MiB); the file with errors is the same with the first "
          f"digit of every 100th top-level statement made a letter ({error_counts}), run with "
          "`--json -k --max-errors=0` as is the file itself (the errors mended). Instructions "
          "are callgrind's, whole process, on the 1 MiB files made the same way.")
    print()
    print("| command | median ms | mean ms ± σ | user + system ms | instructions, 1 MiB |")
    print("|---|---:|---:|---:|---:|")
    for name, r in timed.items():
        print(f"| {name} | {median(name):.1f} | {r['mean'] * 1000:.1f} ± "
              f"{r['stddev'] * 1000:.1f} | {processor_ms(name):.1f} | {instructions[name]:,} |")
    print()
    print("| ratio | median time | user + system | instructions | bound (median time) | met |")
    print("|---|---:|---:|---:|---:|---|")
    failed = False
    for new, old, bound in BOUNDS:
        ratio = median(new) / median(old)
        met = ratio <= bound
        failed |= not met
        print(f"| {new} / {old} | {ratio:.2f} | {processor_ms(new) / processor_ms(old):.2f} | "
              f"{instructions[new] / instructions[old]:.2f} | {bound} | {'yes' if met else 'NO'} |")
    print()
    print("Where the time of `-k` goes: the statement reader reads each statement before the "
          "library parses it (json-k-mended over json), and a file with errors is read by the "
          "statement reader once more after its statements, to write the list of errors where "
          "the document puts it without holding them in memory (json-k-errors over "
          "json-k-mended; the reports on standard error add little).")
    print()
    print("Peak memory (maximum resident set size, `/usr/bin/time -v`) less the input's size:")
    print()
    print("| command | input bytes | peak KiB | peak less input, KiB |")
    print("|---|---:|---:|---:|")
    for name, size, kib in memory:
        print(f"| {name} | {size} | {kib} | {int(kib) - int(size) // 1024} |")
    print()
    print(f"Source: commit {head_id}.")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
