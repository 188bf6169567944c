#!/usr/bin/env python3
"""Prints a minicc-parse JSON document of the trees as one line per top-level
statement and per error, in file order, so that a table of cases can state
where the reading went on:

    statement LINE:COLUMN-LINE:COLUMN TYPE
    error LINE:COLUMN MESSAGE
    note NOTE                  (after its error, when it has one)
    stopped                    (when --max-errors ended the run)

Usage: document_summary.py DOCUMENT
"""
import json
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        document = json.loads(f.read().decode("utf-8"))
    items = []
    for s in document["statements"]:
        kind = "if" if s["type"] == "STATEMENT_IF_ELSE" else "return"
        end = s["end"]
        items.append((s["offset"], 1, f"statement {s['line']}:{s['column']}-"
                      f"{end['line']}:{end['column']} {kind}"))
    for e in document["errors"]:
        text = f"error {e['line']}:{e['column']} {e['message']}"
        if e["note"] is not None:
            text += f"\nnote {e['note']}"
        items.append((e["offset"], 0, text))
    for _, _, text in sorted(items):
        print(text)
    if document["stopped"]:
        print("stopped")


if __name__ == "__main__":
    main()
