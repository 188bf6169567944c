"""minicc.format and minicc.fix against minicc-format and minicc-format --fix."""

import subprocess

import pytest

import minicc
from test_minicc import CASES


def command(minicc_format: str, source: bytes, *options: str) -> subprocess.CompletedProcess:
    return subprocess.run([minicc_format, *options, "-"], input=source, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=False)


@pytest.mark.parametrize("source", CASES)
def test_format_is_the_commands(minicc_format, source):
    run = command(minicc_format, source)
    if run.returncode == 0:
        assert minicc.format(source).encode("utf-8", "surrogateescape") == run.stdout
        return
    with pytest.raises(minicc.SyntaxErrors) as refused:
        minicc.format(source)
    assert refused.value.errors == minicc.parse(source).errors
    assert refused.value.document.source == source


@pytest.mark.parametrize("source", CASES)
def test_fix_is_the_commands(minicc_format, source):
    # The command lays the fixed text out, or writes nothing where errors
    # are left.
    run = command(minicc_format, source, "--fix")
    if run.returncode == 0:
        fixed = minicc.fix(source)
        assert minicc.parse(fixed).errors == ()
        assert minicc.format(fixed).encode("utf-8", "surrogateescape") == run.stdout
        return
    with pytest.raises(minicc.SyntaxErrors) as left:
        minicc.fix(source)
    # The errors left, at their places in the fixed text.
    fixed = left.value.document.source
    assert left.value.errors == minicc.parse(fixed).errors != ()
    # Fixing the fixed text again changes nothing more.
    with pytest.raises(minicc.SyntaxErrors) as again:
        minicc.fix(fixed)
    assert again.value.document.source == fixed


@pytest.mark.parametrize(
    "source, formatted",
    [
        ("if (1) return 2 else return 3", "if (1)\n    return 2\nelse\n    return 3\n"),
        (b"return 1\n\n\nreturn 2", "return 1\n\nreturn 2\n"),
        (bytearray(b"if (1) if (2) return 3"), "if (1)\n    if (2)\n        return 3\n"),
        ("", ""),
        (" \n", ""),
    ],
)
def test_format(source, formatted):
    assert minicc.format(source) == formatted


@pytest.mark.parametrize(
    "source, fixed",
    [
        ("retrun 1", "return 1"),
        ("if 1 return 2", "if (1) return 2"),  # the ')' shows only after the '('
        (b"return 1 esle", None),
        ("return 1  ", "return 1  "),  # no error: as it is, not laid out
        ("", ""),
    ],
)
def test_fix(source, fixed):
    if fixed is not None:
        assert minicc.fix(source) == fixed
    else:
        with pytest.raises(minicc.SyntaxErrors):
            minicc.fix(source)


def test_syntax_errors_name_the_first_error():
    with pytest.raises(minicc.SyntaxErrors) as refused:
        minicc.format("return 1\nreturn x\nif (1 return 2")
    error = refused.value
    assert str(error) == "2:8: expected a constant after 'return', found identifier 'x' (and 1 more error)"
    assert [e.place.line for e in error.errors] == [2, 3]
    assert isinstance(error, Exception) and not isinstance(error, ValueError)
    with pytest.raises(minicc.SyntaxErrors, match=r"^1:1: expected a statement .*found identifier 'x'$"):
        minicc.fix("x")
    # A fix that brings an error no fix mends to light: raised with it, in
    # the fixed text.
    with pytest.raises(minicc.SyntaxErrors) as left:
        minicc.fix("if 1) x")
    assert left.value.document.source == b"if (1) x"
    assert [(e.place.offset, e.found) for e in left.value.errors] == [(7, "TOKEN_IDENTIFIER")]
