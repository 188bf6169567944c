"""examples/python/grader.py on a small class's folder, as a teacher runs it."""

import subprocess
import sys

from conftest import SOURCE_DIR

GRADER = SOURCE_DIR / "examples/python/grader.py"
CLASS = SOURCE_DIR / "tests/python/Inputs/class"

EXPECTED = """\
alice.c: ok
bob.c: 2 errors
  1:1: expected a statement ('if' or 'return'), found identifier 'retrun'
    note: did you mean 'return'?
  2:4: expected '(' after 'if', found constant '2'
  --fix mends them
carol.c: 3 errors
  1:9: expected a statement ('if' or 'return'), found ';'
    note: statements take no ';' in this language
  2:8: expected a statement ('if' or 'return') after the condition, found '{'
    note: there are no blocks; an 'if' takes one statement
  2:19: expected a statement ('if' or 'return'), found '}'
    note: there are no blocks; an 'if' takes one statement
  --fix leaves 2 errors: 2:8: expected a statement ('if' or 'return') after the condition, found '{' (and 1 more error)
dave.c: 2 errors
  1:8: expected a constant after 'return', found identifier 'x'
    note: there are no variables; 'return' takes one constant, as in 'return 0'
  2:1: expected a statement ('if' or 'return'), found 'else'
    note: this 'else' has no 'if' to belong to
  --fix leaves 2 errors: 1:8: expected a constant after 'return', found identifier 'x' (and 1 more error)
empty.c: ok
"""


def run(*args: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(GRADER), *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, check=False)


def test_grades_every_source_of_the_folder():
    graded = run(str(CLASS))
    assert (graded.stdout, graded.stderr, graded.returncode) == (EXPECTED, "", 1)


def test_a_class_without_errors_passes(tmp_path):
    (tmp_path / "a.c").write_bytes(b"return 0\n")
    assert run(str(tmp_path)).returncode == 0


def test_no_folder(tmp_path):
    graded = run(str(tmp_path / "none"))
    assert (graded.stdout, graded.returncode) == ("", 2)
    assert "not a folder" in graded.stderr
    assert run().returncode == 2
