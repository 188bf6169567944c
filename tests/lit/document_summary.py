#!/usr/bin/env python3
"""Prints a minicc-parse JSON document of the trees as one line per top-level
statement and per error, in file order, so that a table of cases can state
where the reading went on:

    statement LINE:COLUMN-LINE:COLUMN TYPE
    error LINE:COLUMN MESSAGE
    note NOTE                  (after its error, when it has one)
    stopped                    (when --max-errors ended the run)

and with --fixes, after each error's note:

    fix LINE:COLUMN-LINE:COLUMN 'TEXT'   (one line an edit)
    related LINE:COLUMN MESSAGE

Usage: document_summary.py DOCUMENT [--fixes]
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
        if "--fixes" in sys.argv[2:]:
            for edit in e["fix"] or []:
                start, end = edit["start"], edit["end"]
                text += (f"\nfix {start['line']}:{start['column']}-{end['line']}:{end['column']}"
                         f" {edit['text']!r}")
            for related in e["related"]:
                text += f"\nrelated {related['line']}:{related['column']} {related['message']}"
        items.append((e["offset"], 0, text))
    for _, _, text in sorted(items):
        print(text)
    if document["stopped"]:
        print("stopped")


if __name__ == "__main__":
    main()
