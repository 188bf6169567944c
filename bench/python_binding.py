#!/usr/bin/python3
"""The Python package's speed beside the C call it wraps (not part of scripts/check).

    bench/python_binding.py [BUILD [RUNS]]

BUILD is a build directory with libminicc.so (default build/release), RUNS
the timed runs of each figure (default 10; the best is shown). The source is
1 MiB of statements, one in a hundred broken (its first digit made an `x`,
as bench/run-reading breaks them), made with a fixed seed. Figures:
  - C: minicc_parse_document, called through ctypes (its free not counted, as
    the document of parse is not freed in its figure either);
  - parse + errors: minicc.parse and every field of every error read once,
    and its ratio to C (the bound is 2);
  - nodes: every node's kind, constant, start and end read once from a fresh
    document (its parse not counted), in nodes a second (the bound is a
    million), and again from the same document.
"""

import os
import random
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/release").resolve()
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
os.environ["MINICC_LIBRARY"] = str(build / "libminicc.so")
sys.path.insert(0, str(ROOT / "python"))
import minicc  # noqa: E402


def statement(rng: random.Random, depth: int = 0) -> str:
    roll = rng.randrange(10)
    if depth > 3 or roll < 4:
        return f"return {rng.randrange(1000)}"
    text = f"if ({rng.randrange(10)}) {statement(rng, depth + 1)}"
    if roll < 7:
        text += f"\nelse {statement(rng, depth + 1)}"
    return text


def source(size: int) -> bytes:
    rng = random.Random(21)
    lines, length, count = [], 0, 0
    while length < size:
        text = statement(rng)
        count += 1
        if count % 100 == 0:
            text = text.replace(next(c for c in text if c.isdigit()), "x", 1)
        lines.append(text + "\n")
        length += len(text) + 1
    return "".join(lines).encode()


def best(work, setup=lambda: None) -> float:
    times = []
    for _ in range(runs):
        state = setup()
        start = time.perf_counter()
        work(state)
        times.append(time.perf_counter() - start)
    return min(times)


def c_call() -> float:
    start = time.perf_counter()
    handle = minicc._lib.minicc_parse_document(data, len(data))
    took = time.perf_counter() - start
    minicc._lib.minicc_document_free(handle)
    return took


def parse_and_errors(_) -> None:
    for error in minicc.parse(data).errors:
        (error.kind, error.place, error.found_end, error.expected, error.found, error.message, error.note,
         error.fix, error.related)


def read_nodes(doc: minicc.Document) -> None:
    for node in doc.nodes():
        node.kind, node.constant, node.start, node.end


data = source(1 << 20)
doc = minicc.parse(data)
nodes = sum(1 for _ in doc.nodes())
c = min(c_call() for _ in range(runs))
python = best(parse_and_errors)
first = best(read_nodes, lambda: minicc.parse(data))
again = best(read_nodes, lambda: doc)
print(f"source: {len(data)} bytes, {nodes} nodes, {len(doc.errors)} errors; best of {runs} runs, "
      f"Python {sys.version.split()[0]}")
print(f"C minicc_parse_document:        {c * 1e3:.1f} ms")
print(f"parse + every error's fields:   {python * 1e3:.1f} ms, {python / c:.2f}x C (bound 2)")
print(f"nodes, first read:              {first * 1e3:.1f} ms, {nodes / first / 1e6:.2f} M nodes/s (bound 1)")
print(f"nodes, read again:              {again * 1e3:.1f} ms, {nodes / again / 1e6:.2f} M nodes/s")
sys.exit(0 if python <= 2 * c and nodes / first >= 1e6 else 1)
