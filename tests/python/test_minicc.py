"""The Python package against the build's minicc-parse and its own JSON."""

import json
import array
import gc
import os
import random
import shutil
import subprocess
import sys
import threading
import weakref
from pathlib import Path

import pytest

import minicc
from conftest import SOURCE_DIR


def full_tree(depth: int) -> str:
    return "return 1" if depth == 0 else f"if (1) {full_tree(depth - 1)} else {full_tree(depth - 1)}"


FILES = sorted((SOURCE_DIR / "examples").glob("*.c")) + sorted((SOURCE_DIR / "tests/lit/Inputs").glob("*.c"))

# Every kind of error, the reading going on after each, and bytes that are
# not text, so that both the JSON's escaping and the places are compared.
SOURCES = {
    "empty": b"",
    "expected statement": b"x return 1",
    "expected token": b"return x\nif 1) return 2",
    "missing rparen": b"if (1 return 2 else return 3",
    "typo fix": b"retrun 1 if (1) return 2 esle return 3",
    "semicolon": b"return 1;\nreturn 2",
    "block": b"if (1) { return 4 }",
    "nesting": ("if (1) " * 1003 + "return 0 else return 1 else return 2").encode(),
    "tree store": ("return 0\n" + full_tree(15) + " return 2").encode(),
    "crlf and tabs": b"if (1)\r\n\treturn 2\r\nelse\treturn 3\r\n",
    "invalid bytes": b"return \xff\x00 1 \xc3\xa9 return 2 /* open",
    "comment": b"// c\nreturn /* x */ 7",
    "digits run on": b"return 42abc return 5",
    "nul bytes": b"return 1\x00return 2\x00",
}

# Programs with errors from a seeded generator: statements, broken ones,
# stray tokens, comments and bytes that are no tokens, in random order.
PIECES = ["return 1", "return 007", "if (2) return 3", "if (4) return 5 else return 6", "else", "if", "(",
          ")", "{", "}", ";", "return", "retrun 7", "esle", "int", "x", "8", "9abc", "/* c */", "// c\n",
          "/* open", "\n", "\r\n", "\t", "\x00", "\xff", "\xc3\xa9", "if (1)"]


def random_program(rng) -> bytes:
    return " ".join(rng.choice(PIECES) for _ in range(rng.randrange(1, 40))).encode("latin-1")


_rng = random.Random(2126)
RANDOM = [random_program(_rng) for _ in range(150)]
CASES = [pytest.param(p.read_bytes(), id=p.name) for p in FILES] + [
    pytest.param(v, id=k) for k, v in SOURCES.items()
] + [pytest.param(v, id=f"random-{i}") for i, v in enumerate(RANDOM)]


def command_json(minicc_parse: str, source: bytes) -> bytes:
    run = subprocess.run([minicc_parse, "--json", "-k", "--max-errors=0", "-"], input=source,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    assert run.returncode in (0, 1)
    return run.stdout


def point(node: dict) -> minicc.Point:
    return minicc.Point(node["line"], node["column"], node["offset"])


def check_statement(statement: minicc.Statement, node: dict) -> None:
    assert statement.kind == {"STATEMENT_RETURN": "return", "STATEMENT_IF_ELSE": "if"}[node["type"]]
    assert statement.start == point(node)
    assert statement.end == point(node["end"])
    assert statement.constant == node["expression"]["str"]
    assert statement.constant_start == point(node["expression"])
    assert statement.constant_end == node["expression"]["offset"] + len(node["expression"]["str"])
    for child, key in ((statement.then, "statement_if"), (statement.else_, "statement_else")):
        if node.get(key) is None:
            assert child is None
        else:
            check_statement(child, node[key])


def error_json(error: minicc.Error) -> dict:
    def place(p: minicc.Point) -> dict:
        return {"offset": p.offset, "line": p.line, "column": p.column}

    return {
        **place(error.place),
        "expected": error.expected,
        "found": error.found,
        "message": error.message,
        "note": error.note,
        "fix": None if error.fix is None else [
            {"start": place(e.start), "end": place(e.end), "text": e.text} for e in error.fix],
        "related": [{**place(r.place), "message": r.message} for r in error.related],
    }


@pytest.mark.parametrize("source", CASES)
def test_json_is_the_commands(minicc_parse, source):
    assert minicc.parse(source).to_json().encode("utf-8", "surrogateescape") == command_json(minicc_parse,
                                                                                              source)


@pytest.mark.parametrize("source", CASES)
def test_nodes_and_errors_match_the_json(source):
    doc = minicc.parse(source)
    tree = json.loads(doc.to_json())
    assert len(doc.statements) == len(tree["statements"])
    for statement, node in zip(doc.statements, tree["statements"]):
        check_statement(statement, node)
    assert [error_json(e) for e in doc.errors] == tree["errors"]
    # Iterating a statement reaches every one below it, each once.
    below = [s for top in doc.statements for s in top]
    assert len(list(doc.nodes())) == len(doc.statements) + len(below)
    assert len({id(s) for s in doc.nodes()}) == len(list(doc.nodes()))


@pytest.mark.parametrize("source", CASES)
def test_each_fix_removes_its_error(source):
    doc = minicc.parse(source)
    for error in doc.errors:
        if error.fix is None:
            continue
        fixed = bytearray(doc.source)
        for edit in sorted(error.fix, key=lambda e: e.start.offset, reverse=True):
            fixed[edit.start.offset:edit.end.offset] = edit.text.encode()
        # The error's place in the fixed source: moved by the edits before it.
        moved = error.place.offset + sum(len(e.text.encode()) - (e.end.offset - e.start.offset)
                                         for e in error.fix if e.end.offset <= error.place.offset)
        after = minicc.parse(bytes(fixed))
        assert (moved, error.message) not in [(e.place.offset, e.message) for e in after.errors]


@pytest.mark.parametrize("source", CASES)
def test_tokens_cover_the_source(source):
    tokens = minicc.parse(source).tokens
    assert tokens[-1].type == "TOKEN_EOF"
    assert all(t.type != "TOKEN_EOF" for t in tokens[:-1])
    last, line, line_start = 0, 1, 0
    for token in tokens:
        assert last <= token.start.offset <= token.end <= len(source)
        assert token.text == source[token.start.offset:token.end]
        # The line and column are those of the offset: counted in bytes from
        # the last line feed before it, both from 1.
        gap = source[last:token.start.offset]
        if b"\n" in gap:
            line += gap.count(b"\n")
            line_start = last + gap.rfind(b"\n") + 1
        assert (token.start.line, token.start.column) == (line, token.start.offset - line_start + 1)
        last = token.end


@pytest.mark.parametrize(
    "source, types",
    [
        ("if (1) return 2 else return 3",
         ["IF", "LPAREN", "CONSTANT", "RPAREN", "RETURN", "CONSTANT", "ELSE", "RETURN", "CONSTANT", "EOF"]),
        ("int void x { } ;", ["INT", "VOID", "IDENTIFIER", "LBRACE", "RBRACE", "SEMICOLON", "EOF"]),
        ("return 42abc", ["RETURN", "INVALID", "IDENTIFIER", "EOF"]),
        ("", ["EOF"]),
    ],
)
def test_token_types(source, types):
    assert [t.type for t in minicc.parse(source).tokens] == ["TOKEN_" + t for t in types]


def test_tree_shape():
    doc = minicc.parse((SOURCE_DIR / "examples/else_if.c").read_bytes())
    (top,) = doc.statements
    assert (top.kind, top.constant, top.then.kind, top.then.constant) == ("if", "1", "return", "10")
    assert (top.else_.kind, top.else_.constant, top.else_.else_.constant) == ("if", "2", "0")
    assert [s.constant for s in top] == ["10", "2", "3", "30", "31", "0"]
    assert top.else_offset == doc.source.index(b"else")
    assert doc.errors == ()


@pytest.mark.parametrize(
    "source, kind",
    [
        (b"x", "expected_statement"),
        (b"return x", "expected_token"),
        (SOURCES["nesting"], "nesting"),
        (SOURCES["tree store"], "tree_store"),
    ],
)
def test_error_kinds(source, kind):
    assert minicc.parse(source).errors[0].kind == kind


def test_steps_match_the_errors():
    doc = minicc.parse(SOURCES["typo fix"])
    steps = doc.steps
    errors = [s.error for s in steps if s.kind == "error"]
    assert errors == list(range(len(doc.errors)))
    assert {s.rule for s in steps if s.kind == "resume"} <= {"statement", "line", "comment", "end"}
    leaves = [s for s in steps if s.kind == "leave"]
    assert len(leaves) == len(list(doc.nodes()))
    assert all(s.statement_type is not None and s.other is not None for s in leaves)


FUNCTIONS = [minicc.parse, minicc.format, minicc.fix, minicc.steps]


def test_str_is_read_as_utf8_with_surrogateescape():
    text = "return 1 é return 2"
    assert minicc.parse(text).to_json() == minicc.parse(text.encode()).to_json()
    assert minicc.parse(bytearray(b"return 1")).to_json() == minicc.parse(memoryview(b"return 1")).to_json()
    # Bytes that are no UTF-8, decoded with surrogateescape, are those bytes
    # again (each an error: fixed around, never formatted).
    raw = b"retrun 1 /* \xff\xfe */ return \xc3"
    text = raw.decode("utf-8", "surrogateescape")
    doc = minicc.parse(text)
    assert doc.source == raw
    assert doc.to_json() == minicc.parse(raw).to_json()
    with pytest.raises(minicc.SyntaxErrors) as left:
        minicc.fix(text)
    assert left.value.document.source == raw.replace(b"retrun", b"return")


@pytest.mark.parametrize("function", FUNCTIONS, ids=lambda f: f.__name__)
@pytest.mark.parametrize("value", [None, 1, 1.5, ["return 1"], object(), Path("x.c"), array.array("b", b"return 1")])
def test_wrong_types_raise(function, value):
    with pytest.raises(TypeError):
        function(value)


@pytest.mark.parametrize("function", FUNCTIONS, ids=lambda f: f.__name__)
def test_bad_values_raise_valueerror(function):
    # A lone surrogate that stands for no byte has no UTF-8.
    with pytest.raises(ValueError):
        function("return 1 \ud800")
    # Over 2 GiB, the library's offsets would not hold: refused before any
    # copy (the zero bytes are not even touched).
    huge = bytes(0x80000000)
    for value in (huge, memoryview(huge)):
        with pytest.raises(ValueError, match="larger than 2 GiB"):
            function(value)


def test_a_large_source_is_the_commands(minicc_parse):
    rng = random.Random(8)
    source = b"\n".join(random_program(rng) for _ in range(40000))
    assert len(source) > 2 << 20
    doc = minicc.parse(source)
    text = command_json(minicc_parse, source)
    assert doc.to_json().encode("utf-8", "surrogateescape") == text
    tree = json.loads(text)
    assert [error_json(e) for e in doc.errors] == tree["errors"]

    def count(node):
        return 1 + sum(count(node[k]) for k in ("statement_if", "statement_else") if node.get(k))

    assert sum(1 for _ in doc.nodes()) == sum(count(n) for n in tree["statements"])


def test_statements_keep_what_they_read_alive():
    doc = minicc.parse(b"if (1) return 2 else if (3) return 4 retrun 5")
    top = doc.statements[0]
    error = doc.errors[0]
    token = doc.tokens[1]
    document = weakref.ref(doc)
    records = weakref.ref(top._records)
    del doc
    # The document itself is gone at once (no cycle holds it); what its
    # statements read is not.
    assert document() is None
    gc.collect()
    assert records() is not None
    assert [s.constant for s in top] == ["2", "3", "4"]
    assert (top.else_.then.constant, top.else_.then.parent, top.constant_start) == ("4", top.else_,
                                                                                    minicc.Point(1, 5, 4))
    # Errors and tokens are values of their own.
    assert (error.found, error.fix[0].text, token) == ("TOKEN_IDENTIFIER", "return",
                                                       minicc.Token("TOKEN_LPAREN", b"(", minicc.Point(1, 4, 3), 4))
    del top
    assert records() is None


def test_statements_are_equal_when_they_are_the_same():
    doc = minicc.parse(b"if (1) return 2 return 2")
    first, second = doc.statements
    assert first.then == list(doc.nodes())[1] and hash(first.then) == hash(list(doc.nodes())[1])
    assert first.then != second and first.then.parent == first
    assert minicc.parse(b"return 2").statements[0] != minicc.parse(b"return 2").statements[0]
    assert first != "if (1) return 2" and repr(first) == "Statement('if', '1', 1:1)"


def test_memory_running_out_raises_memoryerror():
    # In a child whose address space is limited just above what it has: the
    # library's copy of the source, its layout, its fixed text and the parts
    # made on request do not fit, and each is a MemoryError, the interpreter
    # going on.
    script = """
import resource, minicc
source = b"if (1) return 2\\n" * (8 << 20)
small = minicc.parse(b"retrun 1\\n" * (1 << 19))
pages = int(open("/proc/self/statm").read().split()[0])
limit = pages * resource.getpagesize() + (16 << 20)
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
for name, call in [("parse", lambda: minicc.parse(source)), ("format", lambda: minicc.format(source)),
                   ("fix", lambda: minicc.fix(source)), ("json", small.to_json),
                   ("tokens", lambda: small.tokens), ("steps", lambda: small.steps)]:
    try:
        call()
        print(name, "made")
    except MemoryError as error:
        print(name, "MemoryError", error)
"""
    run = subprocess.run([sys.executable, "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         check=False)
    assert run.returncode == 0, run.stderr
    assert [line.split()[:2] for line in run.stdout.splitlines()] == [
        [name, "MemoryError"] for name in ("parse", "format", "fix", "json", "tokens", "steps")]


def test_threads_agree():
    # The small sources: the large ones would only make it slow.
    sources = [c.values[0] for c in CASES if len(c.values[0]) < 10000]
    want = [minicc.parse(s).to_json() for s in sources]
    results = {}

    def work(n):
        got = []
        for _ in range(3):
            for s in sources:
                doc = minicc.parse(s)
                got.append((doc.to_json(), len(doc.tokens), len(doc.errors)))
        results[n] = got

    threads = [threading.Thread(target=work, args=(n,)) for n in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    expected = [(w, len(minicc.parse(s).tokens), len(minicc.parse(s).errors)) for w, s in zip(want, sources)] * 3
    assert all(results[n] == expected for n in range(4))


def test_installed_prefix(tmp_path):
    build = os.environ.get("MINICC_BUILD_DIR")
    if not build:
        pytest.fail("MINICC_BUILD_DIR names no build (ctest sets it)")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL)
    (package,) = prefix.glob("lib/python3*/*-packages/minicc/__init__.py")
    site = package.parent.parent
    # Only the prefix's directory on the path, no site directories, and
    # nothing in the environment that names the build's library.
    script = (
        "import sys; sys.path[:] = [sys.argv[1]] + [p for p in sys.path if 'lib-dynload' in p or p.endswith('.zip')"
        " or p.endswith('/python3.' + str(sys.version_info[1]))]\n"
        "import minicc\n"
        "doc = minicc.parse(b'retrun 1')\n"
        "maps = open('/proc/self/maps').read()\n"
        "print(minicc.__file__); print(doc.errors[0].fix[0].text)\n"
        "print([l.split()[-1] for l in maps.splitlines() if 'libminicc.so' in l][0])\n"
    )
    env = {k: v for k, v in os.environ.items() if k not in ("MINICC_LIBRARY", "PYTHONPATH")}
    run = subprocess.run([sys.executable, "-I", "-S", "-c", script, str(site)], env=env, check=True,
                         stdout=subprocess.PIPE, text=True)
    file, fix, library = run.stdout.splitlines()
    assert Path(file).is_relative_to(prefix)
    assert fix == "return"
    assert Path(library).resolve().is_relative_to(prefix.resolve())


def test_the_version_is_the_projects():
    version = os.environ.get("MINICC_VERSION")
    if not version:
        pytest.fail("MINICC_VERSION names no version (ctest sets it)")
    assert minicc.__version__ == version
    assert minicc._SONAME == "libminicc.so." + ".".join(version.split(".")[:2 if version.startswith("0.") else 1])


def run_alone(site: Path, script: str, env: dict) -> subprocess.CompletedProcess:
    # Only site on the path, no site directories.
    prelude = ("import sys; sys.path[:] = [sys.argv[1]] + [p for p in sys.path if 'lib-dynload' in p"
               " or p.endswith('.zip') or p.endswith('/python3.' + str(sys.version_info[1]))]\n")
    return subprocess.run([sys.executable, "-I", "-S", "-c", prelude + script, str(site)], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)


def test_pip_install_of_the_folder(tmp_path):
    # From a copy, so that the build leaves nothing in the source tree;
    # offline, with the system's setuptools.
    folder = tmp_path / "python"
    shutil.copytree(SOURCE_DIR / "python", folder, ignore=shutil.ignore_patterns("__pycache__"))
    site = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-index", "--no-build-isolation",
                    "--no-deps", "--no-cache-dir", "--disable-pip-version-check", "--target", str(site),
                    str(folder)], check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert (site / "minicc/py.typed").is_file()
    (dist,) = site.glob("minicc-*.dist-info")
    assert dist.name == f"minicc-{minicc.__version__}.dist-info"
    # The library found by the dynamic loader's search, here on the library
    # path; none found is an ImportError that says what to do.
    library = Path(os.environ["MINICC_LIBRARY"]).resolve()
    env = {k: v for k, v in os.environ.items() if k not in ("MINICC_LIBRARY", "PYTHONPATH", "LD_LIBRARY_PATH")}
    script = "import minicc; print(minicc.__file__); print(minicc.fix('retrun 1'))"
    (tmp_path / "lib").mkdir()
    (tmp_path / "lib" / minicc._SONAME).symlink_to(library)
    run = run_alone(site, script, {**env, "LD_LIBRARY_PATH": str(tmp_path / "lib")})
    assert run.returncode == 0, run.stderr
    file, fixed = run.stdout.splitlines()
    assert Path(file).is_relative_to(site) and fixed == "return 1"
    run = run_alone(site, script, env)
    assert run.returncode == 1
    assert "ImportError: minicc: cannot load libminicc.so" in run.stderr and "MINICC_LIBRARY" in run.stderr


def test_the_package_examples_hold():
    import doctest
    assert doctest.testmod(minicc).failed == 0
