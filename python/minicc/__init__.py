"""minicc's statements, syntax errors and tokens of a source, from libminicc.so.

    >>> import minicc
    >>> doc = minicc.parse("if (1) return 2")
    >>> doc.statements[0].kind, doc.statements[0].then.constant
    ('if', '2')
"""

from __future__ import annotations

import ctypes
import os
import threading
import weakref
from pathlib import Path
from typing import Iterator, NamedTuple, Optional, Sequence, Tuple, Union

__all__ = [
    "Document",
    "Edit",
    "Error",
    "Point",
    "Related",
    "Statement",
    "Step",
    "Token",
    "parse",
]

_SONAME = "libminicc.so.0.1"

# The library's tree store is one per process: every call into it, freeing
# included, runs under this lock. Reentrant, since a finalizer that frees
# another document may run in this thread while it is held.
_lock = threading.RLock()


class _Place(ctypes.Structure):
    _fields_ = [("offset", ctypes.c_int32), ("line", ctypes.c_int32), ("column", ctypes.c_int32)]


class _Statement(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_uint32),
        ("parent", ctypes.c_int32),
        ("start", _Place),
        ("end", _Place),
        ("constant", _Place),
        ("constant_end", ctypes.c_int32),
        ("statement_if", ctypes.c_int32),
        ("statement_else", ctypes.c_int32),
        ("else_offset", ctypes.c_int32),
    ]


class _Error(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_uint32),
        ("place", _Place),
        ("found_end", ctypes.c_int32),
        ("expected", ctypes.c_char_p),
        ("found", ctypes.c_char_p),
        ("message", ctypes.c_char_p),
        ("note", ctypes.c_char_p),
    ]


class _Document(ctypes.Structure):
    _fields_ = [
        ("statements", ctypes.POINTER(_Statement)),
        ("statement_count", ctypes.c_size_t),
        ("errors", ctypes.POINTER(_Error)),
        ("error_count", ctypes.c_size_t),
    ]


class _Edit(ctypes.Structure):
    _fields_ = [("start", _Place), ("end", _Place), ("text", ctypes.c_char_p)]


class _Related(ctypes.Structure):
    _fields_ = [("place", _Place), ("message", ctypes.c_char_p)]


class _Token(ctypes.Structure):
    _fields_ = [("type", ctypes.c_uint32), ("start", _Place), ("end", ctypes.c_int32)]


class _Step(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_uint32),
        ("depth", ctypes.c_uint32),
        ("token_type", ctypes.c_uint32),
        ("place", _Place),
        ("token_end", ctypes.c_int32),
        ("other", _Place),
        ("statement_type", ctypes.c_uint32),
        ("rule", ctypes.c_uint32),
        ("error", ctypes.c_int32),
    ]


def _library_path() -> str:
    # Installed, _paths.py names the library's directory relative to this
    # package, so that the prefix can move; in the source tree the tests
    # name the build's library instead.
    try:
        from . import _paths  # type: ignore[attr-defined]
    except ImportError:
        _paths = None
    if _paths is not None:
        return str((Path(__file__).resolve().parent / _paths.LIBRARY_DIR / _SONAME).resolve())
    env = os.environ.get("MINICC_LIBRARY")
    if env:
        return env
    raise ImportError(f"minicc: {_SONAME} not found: the package is not installed and MINICC_LIBRARY is unset")


def _load() -> ctypes.CDLL:
    lib = ctypes.CDLL(_library_path())
    size_p = ctypes.POINTER(ctypes.c_size_t)
    doc_p = ctypes.POINTER(_Document)
    lib.minicc_parse_document.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
    lib.minicc_parse_document.restype = doc_p
    lib.minicc_document_json.argtypes = [doc_p]
    lib.minicc_document_json.restype = ctypes.c_void_p
    lib.minicc_document_fix.argtypes = [doc_p, ctypes.c_size_t, size_p]
    lib.minicc_document_fix.restype = ctypes.POINTER(_Edit)
    lib.minicc_document_related.argtypes = [doc_p, ctypes.c_size_t, size_p]
    lib.minicc_document_related.restype = ctypes.POINTER(_Related)
    lib.minicc_document_tokens.argtypes = [doc_p, size_p]
    lib.minicc_document_tokens.restype = ctypes.POINTER(_Token)
    lib.minicc_document_steps.argtypes = [doc_p, size_p]
    lib.minicc_document_steps.restype = ctypes.POINTER(_Step)
    lib.minicc_document_free.argtypes = [doc_p]
    lib.minicc_document_free.restype = None
    return lib


_lib = _load()

TOKEN_TYPES: Tuple[str, ...] = (
    "TOKEN_INVALID",
    "TOKEN_EOF",
    "TOKEN_IDENTIFIER",
    "TOKEN_CONSTANT",
    "TOKEN_INT",
    "TOKEN_VOID",
    "TOKEN_RETURN",
    "TOKEN_IF",
    "TOKEN_ELSE",
    "TOKEN_LPAREN",
    "TOKEN_RPAREN",
    "TOKEN_LBRACE",
    "TOKEN_RBRACE",
    "TOKEN_SEMICOLON",
)
_STATEMENT_KINDS = ("return", "if")
_ERROR_KINDS = {1: "expected_statement", 2: "expected_token", 3: "nesting", 4: "tree_store"}
_STEP_KINDS = ("enter", "look", "take", "else", "no_else", "leave", "error", "skip", "resume", "limit", "close_if")
_RESUME_RULES = ("statement", "line", "comment", "nesting", "after", "end")


def _name(table: Sequence[str], value: int) -> str:
    # A value the library adds later than this package still reads.
    return table[value] if 0 <= value < len(table) else str(value)


class Point(NamedTuple):
    """A place in the source: line and column from 1, in bytes, and the byte offset."""

    line: int
    column: int
    offset: int


def _point(place: _Place) -> Point:
    return Point(place.line, place.column, place.offset)


def _text(value: Optional[bytes]) -> Optional[str]:
    return None if value is None else value.decode("utf-8", "surrogateescape")


class Statement:
    """A `return` or an `if`, with its places; iterating yields every statement below it."""

    __slots__ = ("kind", "constant", "start", "end", "constant_start", "constant_end", "then", "else_", "else_offset")

    def __init__(self, kind: str, constant: str, start: Point, end: Point, constant_start: Point,
                 constant_end: int, else_offset: Optional[int]) -> None:
        self.kind = kind
        self.constant = constant
        self.start = start
        self.end = end
        self.constant_start = constant_start
        self.constant_end = constant_end
        self.then: Optional[Statement] = None
        self.else_: Optional[Statement] = None
        self.else_offset = else_offset

    def __iter__(self) -> Iterator[Statement]:
        for child in (self.then, self.else_):
            if child is not None:
                yield child
                yield from child

    def __repr__(self) -> str:
        return f"Statement({self.kind!r}, {self.constant!r}, {self.start.line}:{self.start.column})"


class Edit(NamedTuple):
    """The bytes [start, end) become text."""

    start: Point
    end: Point
    text: str


class Related(NamedTuple):
    place: Point
    message: str


class Error(NamedTuple):
    """A syntax error or a limit, as minicc-parse's JSON reports it."""

    kind: str
    place: Point
    found_end: int
    expected: Optional[str]
    found: str
    message: str
    note: Optional[str]
    fix: Optional[Tuple[Edit, ...]]  # None where no fix is sure
    related: Tuple[Related, ...]


class Token(NamedTuple):
    type: str
    text: bytes
    start: Point
    end: int  # the offset just after it


class Step(NamedTuple):
    """One step of the reading, as `minicc-parse --trace -k` shows it."""

    kind: str
    depth: int
    token_type: str
    place: Point
    token_end: int
    other: Optional[Point]  # else, no_else: the if; leave: the statement's start
    statement_type: Optional[str]  # leave only
    rule: Optional[str]  # resume only
    error: Optional[int]  # error, limit: the index in Document.errors


def _free(handle: ctypes._Pointer) -> None:  # type: ignore[type-arg]
    with _lock:
        _lib.minicc_document_free(handle)


class Document:
    """The statements and errors of one source; tokens, steps and JSON on first use."""

    def __init__(self, source: bytes, handle: ctypes._Pointer) -> None:  # type: ignore[type-arg]
        self.source = source
        self._handle = handle
        self._finalizer = weakref.finalize(self, _free, handle)
        self._json: Optional[str] = None
        self._tokens: Optional[Tuple[Token, ...]] = None
        self._steps: Optional[Tuple[Step, ...]] = None
        doc = handle.contents
        nodes = []
        for i in range(doc.statement_count):
            s = doc.statements[i]
            nodes.append(Statement(
                _name(_STATEMENT_KINDS, s.type),
                source[s.constant.offset:s.constant_end].decode("ascii", "replace"),
                _point(s.start), _point(s.end), _point(s.constant), s.constant_end,
                None if s.else_offset < 0 else s.else_offset))
        top = []
        for i in range(doc.statement_count):
            s = doc.statements[i]
            if s.statement_if >= 0:
                nodes[i].then = nodes[s.statement_if]
            if s.statement_else >= 0:
                nodes[i].else_ = nodes[s.statement_else]
            if s.parent < 0:
                top.append(nodes[i])
        self.statements: Tuple[Statement, ...] = tuple(top)
        errors = []
        count = ctypes.c_size_t()
        for i in range(doc.error_count):
            e = doc.errors[i]
            edits = _lib.minicc_document_fix(handle, i, ctypes.byref(count))
            fix = tuple(Edit(_point(edits[j].start), _point(edits[j].end), _text(edits[j].text) or "")
                        for j in range(count.value)) or None
            rel = _lib.minicc_document_related(handle, i, ctypes.byref(count))
            related = tuple(Related(_point(rel[j].place), _text(rel[j].message) or "") for j in range(count.value))
            errors.append(Error(_ERROR_KINDS.get(e.kind, str(e.kind)), _point(e.place), e.found_end,
                                _text(e.expected), _text(e.found) or "", _text(e.message) or "", _text(e.note),
                                fix, related))
        self.errors: Tuple[Error, ...] = tuple(errors)

    def nodes(self) -> Iterator[Statement]:
        """Every statement, in file order, each before the ones below it."""
        for statement in self.statements:
            yield statement
            yield from statement

    def to_json(self) -> str:
        """The text of `minicc-parse --json -k --max-errors=0 -` for the same bytes."""
        if self._json is None:
            with _lock:
                text = _lib.minicc_document_json(self._handle)
                if not text:
                    raise MemoryError("minicc: out of memory writing the JSON")
                self._json = ctypes.string_at(text).decode("utf-8", "surrogateescape")
        return self._json

    @property
    def tokens(self) -> Tuple[Token, ...]:
        if self._tokens is None:
            count = ctypes.c_size_t()
            with _lock:
                raw = _lib.minicc_document_tokens(self._handle, ctypes.byref(count))
                if not raw:
                    raise MemoryError("minicc: out of memory listing the tokens")
                self._tokens = tuple(
                    Token(_name(TOKEN_TYPES, t.type), self.source[t.start.offset:t.end], _point(t.start), t.end)
                    for t in raw[:count.value])
        return self._tokens

    @property
    def steps(self) -> Tuple[Step, ...]:
        if self._steps is None:
            count = ctypes.c_size_t()
            with _lock:
                raw = _lib.minicc_document_steps(self._handle, ctypes.byref(count))
                if not raw:
                    raise MemoryError("minicc: out of memory listing the steps")
                self._steps = tuple(
                    Step(_name(_STEP_KINDS, s.kind), s.depth, _name(TOKEN_TYPES, s.token_type), _point(s.place),
                         s.token_end, _point(s.other) if s.other.offset >= 0 else None,
                         _name(_STATEMENT_KINDS, s.statement_type) if s.kind == 5 else None,
                         _name(_RESUME_RULES, s.rule) if s.kind == 8 else None,
                         None if s.error < 0 else s.error)
                    for s in raw[:count.value])
        return self._steps


def parse(source: Union[bytes, bytearray, memoryview, str]) -> Document:
    """Reads every statement and every error of source (text is read as UTF-8).

    Never raises for what the source holds; TypeError for anything but bytes
    or text, MemoryError if the library runs out of memory."""
    if isinstance(source, str):
        data = source.encode("utf-8", "surrogateescape")
    elif isinstance(source, (bytes, bytearray, memoryview)):
        data = bytes(source)
    else:
        raise TypeError(f"minicc.parse: source must be bytes or str, not {type(source).__name__}")
    if len(data) > 0x7FFFFFFF:
        raise ValueError("minicc.parse: the source is larger than 2 GiB")
    with _lock:
        handle = _lib.minicc_parse_document(data, len(data))
    if not handle:
        raise MemoryError("minicc: out of memory reading the source")
    return Document(data, handle)
