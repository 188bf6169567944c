#!/usr/bin/python3
"""Grades a folder of minicc sources: per file, its errors and whether
`minicc-format --fix` would mend them.

    examples/python/grader.py FOLDER

Reads every *.c file of FOLDER, in name order. Exit status 0 when every file
is free of errors, 1 when any has some or cannot be read, 2 for no folder.
"""

import sys
from pathlib import Path

import minicc


def grade(path: Path) -> bool:
    """Prints the file's grade; True if it has no error."""
    try:
        source = path.read_bytes()
    except OSError as problem:
        print(f"{path.name}: cannot be read: {problem.strerror}")
        return False
    errors = minicc.parse(source).errors
    if not errors:
        print(f"{path.name}: ok")
        return True
    print(f"{path.name}: {len(errors)} error{'s' if len(errors) > 1 else ''}")
    for error in errors:
        print(f"  {error.place.line}:{error.place.column}: {error.message}")
        if error.note:
            print(f"    note: {error.note}")
    try:
        minicc.fix(source)
        print("  --fix mends them")
    except minicc.SyntaxErrors as left:
        count = len(left.errors)
        print(f"  --fix leaves {count} error{'s' if count > 1 else ''}: {left}")
    return False


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: grader.py FOLDER", file=sys.stderr)
        return 2
    folder = Path(sys.argv[1])
    if not folder.is_dir():
        print(f"grader.py: {folder}: not a folder", file=sys.stderr)
        return 2
    good = [grade(path) for path in sorted(folder.glob("*.c"))]
    return 0 if all(good) else 1


if __name__ == "__main__":
    sys.exit(main())
