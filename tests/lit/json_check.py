#!/usr/bin/env python3
"""Checks a JSON document of minicc-parse --json or --tokens --json.

Usage: json_check.py SCHEMA SOURCE DOCUMENT [--file NAME] [--report STDERR] [--keep-going]
       json_check.py SCHEMA SOURCE STEPS --steps

The document must be UTF-8, parse with Python's json module (no duplicate
keys, no NaN or Infinity) and validate against the published JSON Schema
(draft 2020-12). Then the facts a schema cannot state, against the source's
bytes: every place (offset, line, column) agrees with a recount from the
start; every token's str is its bytes in the source, one code point each;
the tokens come in increasing offsets, and the error after them (with
--keep-going, the errors come in increasing offsets, none inside a
statement, where the reading may go on at the erring token); each statement starts at its keyword and ends just after its last
token; error is the first of errors; a token listing ends with the one
TOKEN_EOF at the end of the source and leaves out only blanks between its
tokens. --file NAME: the document names the source NAME. --report STDERR:
each error's place, message and note are those of a report on standard
error. On success, one line says what was checked; otherwise the
first fault, and status 1.
"""
import bisect
import json
import os
import sys
import threading

import jsonschema
import re

BLANKS = b" \t\r\n"


class Fault(Exception):
    pass


def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise Fault(f"duplicate keys in an object: {keys}")
    return dict(pairs)


def no_constant(name):
    raise Fault(f"{name} is no JSON value (RFC 8259)")


class Source:
    """The bytes, with the offset of every line feed found by a plain scan."""

    def __init__(self, data):
        self.data = data
        self.line_feeds = [i for i, byte in enumerate(data) if byte == 10]

    def place(self, offset):
        before = bisect.bisect_left(self.line_feeds, offset)
        line_start = self.line_feeds[before - 1] + 1 if before else 0
        return before + 1, offset - line_start + 1


def check_place(source, thing, what):
    offset = thing["offset"]
    if offset > len(source.data):
        raise Fault(f"{what}: offset {offset} is past the end ({len(source.data)})")
    want = source.place(offset)
    got = (thing["line"], thing["column"])
    if got != want:
        raise Fault(f"{what} at offset {offset}: place {got[0]}:{got[1]}, "
                    f"the bytes say {want[0]}:{want[1]}")


def check_token(source, token, what):
    check_place(source, token, what)
    offset = token["offset"]
    text = token["str"].encode("latin-1")
    if source.data[offset:offset + len(text)] != text:
        raise Fault(f"{what} at offset {offset}: str {token['str']!r} is not the source's "
                    f"{source.data[offset:offset + len(text)]!r}")


class Walk:
    """The tokens of the trees in the order they are written, and each
    statement's place against the source."""

    def __init__(self, source):
        self.source = source
        self.tokens = []

    def statement(self, statement):
        check_place(self.source, statement, "a statement")
        check_place(self.source, statement["end"], "a statement's end")
        keyword = b"return" if statement["type"] == "STATEMENT_RETURN" else b"if"
        offset = statement["offset"]
        if self.source.data[offset:offset + len(keyword)] != keyword:
            raise Fault(f"the statement at offset {offset} does not start with {keyword!r}")
        expression = statement["expression"]
        if expression["offset"] <= offset:
            raise Fault(f"the statement at offset {offset} starts after its constant")
        self.tokens.append(expression)
        last_end = expression["offset"] + len(expression["str"])
        if statement["type"] == "STATEMENT_IF_ELSE":
            self.statement(statement["statement_if"])
            last_end = statement["statement_if"]["end"]["offset"]
            if statement["statement_else"] is not None:
                self.statement(statement["statement_else"])
                last_end = statement["statement_else"]["end"]["offset"]
        if statement["end"]["offset"] != last_end:
            raise Fault(f"the statement at offset {offset} ends at {statement['end']['offset']}, "
                        f"its last token at {last_end}")


def check_increasing(tokens):
    for before, after in zip(tokens, tokens[1:]):
        if after["offset"] <= before["offset"]:
            raise Fault(f"offsets do not increase: {before['offset']} then {after['offset']}")


def check_parse(source, document, args):
    # The name's bytes, each as the code point of its value, as token text.
    if "file" in args and document["file"].encode("latin-1") != os.fsencode(args["file"]):
        raise Fault(f"file is {document['file']!r}, expected {args['file']!r}")
    walk = Walk(source)
    for statement in document["statements"]:
        walk.statement(statement)
    for i, token in enumerate(walk.tokens):
        check_token(source, token, f"token {i} of the trees")
    check_increasing(walk.tokens)
    check_increasing(document["statements"])
    error, errors = document["error"], document["errors"]
    if error != (errors[0] if errors else None):
        raise Fault("error is not the first of errors")
    if not args.get("keep_going") and len(errors) > 1:
        raise Fault(f"{len(errors)} errors without --keep-going")
    summary = f"{len(document['statements'])} statements, {len(walk.tokens)} tokens"
    if error is None:
        if "report" in args and " error: " in args["report"]:
            raise Fault("the document has no error, standard error has a report")
        return summary + ", no error"
    check_increasing(errors)
    spans = [(s["offset"], s["end"]["offset"]) for s in document["statements"]]
    for e in errors:
        check_error(source, document, e, args, walk, spans)
    return summary + ", " + ", ".join(f"error at {e['line']}:{e['column']}" for e in errors)


def check_error(source, document, error, args, walk, spans):
    check_place(source, error, "the error")
    if args.get("keep_going"):
        for start, end in spans:
            if start < error["offset"] < end:
                raise Fault(f"the error at {error['offset']} is inside the statement "
                            f"{start}-{end}")
    elif walk.tokens and error["offset"] <= walk.tokens[-1]["offset"]:
        raise Fault(f"the error at {error['offset']} is not after the last token of the trees")
    if (error["found"] == "TOKEN_EOF") != (error["offset"] == len(source.data)):
        raise Fault(f"the error found {error['found']} at offset {error['offset']} "
                    f"of {len(source.data)} bytes")
    if "report" in args:
        report = args["report"].split("\n")
        place = f"{document['file']}:{error['line']}:{error['column']}"
        line = f"{place}: error: {error['message']}"
        if line not in report:
            raise Fault(f"standard error has no line {line!r}")
        note = report.index(line) + 3
        # A fix's text stands on a line of its own under the caret line.
        if note < len(report) and re.match(r"^ +\| ", report[note]):
            note += 1
        has_note = note < len(report) and report[note].startswith(f"{place}: note: ")
        if error["note"] is None and has_note:
            raise Fault(f"standard error has a note after {line!r}, the document none")
        if error["note"] is not None and (not has_note or
                                          report[note] != f"{place}: note: {error['note']}"):
            raise Fault(f"standard error has no line {place}: note: {error['note']!r}")
        for related in error["related"]:
            related_line = (f"{document['file']}:{related['line']}:{related['column']}: "
                            f"note: {related['message']}")
            if related_line not in report:
                raise Fault(f"standard error has no line {related_line!r}")
    for edit in error["fix"] or []:
        check_place(source, edit["start"], "a fix's start")
        check_place(source, edit["end"], "a fix's end")
        if edit["start"]["offset"] > edit["end"]["offset"]:
            raise Fault(f"a fix of the error at {error['offset']} ends before it starts")
    for related in error["related"]:
        check_place(source, related, "a related place")
        if related["offset"] >= error["offset"]:
            raise Fault(f"the related place {related['offset']} is not before its error")


def check_tokens(source, document):
    tokens = document["tokens"]
    for i, token in enumerate(tokens):
        check_token(source, token, f"token {i}")
    check_increasing(tokens)
    types = [t["type"] for t in tokens]
    if types.count("TOKEN_EOF") != 1 or types[-1] != "TOKEN_EOF":
        raise Fault("the listing does not end with the one TOKEN_EOF")
    if tokens[-1]["offset"] != len(source.data) or tokens[-1]["str"] != "":
        raise Fault(f"TOKEN_EOF at {tokens[-1]['offset']}, the source has {len(source.data)} "
                    "bytes")
    end = 0
    for token in tokens:
        gap = source.data[end:token["offset"]]
        if gap.strip(BLANKS):
            raise Fault(f"bytes {gap!r} before offset {token['offset']} are in no token")
        end = token["offset"] + len(token["str"])
    invalid = types.count("TOKEN_INVALID")
    return f"{len(tokens)} tokens, {invalid} invalid"


def check_steps(schema, source, text):
    """--trace --json: JSON Lines, each line a step of the schema, at its place."""
    step_schema = {"$ref": "#/$defs/step", "$defs": schema["$defs"]}
    lines = text.split("\n")
    if lines[-1] != "":
        raise Fault("the steps do not end with a line feed")
    for number, line in enumerate(lines[:-1], 1):
        try:
            step = json.loads(line, object_pairs_hook=no_duplicates, parse_constant=no_constant)
        except json.JSONDecodeError as e:
            raise Fault(f"line {number}: not JSON: {e}")
        errors = list(jsonschema.Draft202012Validator(step_schema).iter_errors(step))
        if errors:
            raise Fault(f"line {number}: schema: {errors[0].message}")
        check_place(source, step, f"line {number}")
        for key in ("if", "start"):
            if key in step:
                check_place(source, step[key], f"line {number}'s {key}")
    return f"{len(lines) - 1} steps"


def check(argv):
    schema_path, source_path, document_path = argv[:3]
    args = {}
    rest = argv[3:]
    while rest:
        if rest[0] == "--file":
            args["file"] = rest[1]
        elif rest[0] in ("--keep-going", "--steps"):
            args[rest[0][2:].replace("-", "_")] = True
            rest = rest[1:]
            continue
        elif rest[0] == "--report":
            with open(rest[1], "rb") as f:
                args["report"] = f.read().decode("latin-1")
        else:
            raise Fault(f"unknown argument {rest[0]!r}")
        rest = rest[2:]
    with open(schema_path) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    with open(source_path, "rb") as f:
        source = Source(f.read())
    with open(document_path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        raise Fault(f"the document is not UTF-8: {e}")
    if args.get("steps"):
        return check_steps(schema, source, text)
    if not text.endswith("}\n"):
        raise Fault("the document does not end with '}' and a line feed")
    try:
        document = json.loads(text, object_pairs_hook=no_duplicates, parse_constant=no_constant)
    except json.JSONDecodeError as e:
        raise Fault(f"not JSON: {e}")
    errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(document),
                    key=lambda e: list(e.absolute_path))
    if errors:
        e = errors[0]
        raise Fault(f"schema: {e.message} at {'/'.join(map(str, e.absolute_path))}")
    if "tokens" in document:
        return "tokens document: " + check_tokens(source, document)
    return "parse document: " + check_parse(source, document, args)


def main():
    result = {}

    def run():
        try:
            result["line"] = "json_check: " + check(sys.argv[1:])
            result["status"] = 0
        except Fault as e:
            result["line"] = f"json_check: {sys.argv[3]}: {e}"
            result["status"] = 1

    # The trees nest 1000 if statements deep: the parser, the validator and
    # the walk recurse once or more per level.
    sys.setrecursionlimit(1000000)
    threading.stack_size(512 * 1024 * 1024)
    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    if "status" not in result:
        sys.exit(2)
    print(result["line"])
    sys.exit(result["status"])


if __name__ == "__main__":
    main()
