r"""minicc's statements, syntax errors and tokens of a source, its layout and its fixes, from libminicc.so.

    >>> import minicc
    >>> doc = minicc.parse("if (1) return 2")
    >>> doc.statements[0].kind, doc.statements[0].then.constant
    ('if', '2')
    >>> minicc.format("if (1) return 2")
    'if (1)\n    return 2\n'

Sources: bytes, bytearray or memoryview are the source's bytes; a str is
encoded as UTF-8 with errors="surrogateescape", so that text decoded from
bytes with that handler (as os.fsdecode and open(..., errors=
"surrogateescape") decode) gives back the same bytes, invalid UTF-8
included; a lone surrogate that stands for no byte is a UnicodeEncodeError
(a ValueError). Texts coming back (messages, fixes, format and fix) are
decoded the same way. Anything else is a TypeError; a source over 2 GiB a
ValueError. parse never raises for what a source holds: its errors are
values.

Ownership: a Statement keeps the library's records it reads alive (not its
Document, so that a dropped document is freed at once); errors, tokens and
steps are plain values copied out of the library. No object can outlive the
memory it reads, and nothing a caller can do frees memory still in use.

Threads: every call into the library holds one lock per process (the
library's tree store is one per process), so documents may be made and read
from any number of threads.
"""

from __future__ import annotations

import array
import ctypes
import os
import threading
import weakref
from functools import partial
from itertools import compress, repeat
from pathlib import Path
from typing import Any, Dict, Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union

__all__ = [
    "Document",
    "Edit",
    "Error",
    "Point",
    "Related",
    "Statement",
    "Step",
    "SyntaxErrors",
    "Token",
    "fix",
    "format",
    "parse",
    "steps",
]

# The project's version, which a test holds to project() in CMakeLists.txt,
# and the soname it gives the library.
__version__ = "0.1.0"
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
    # Installed by CMake, _paths.py names the library's directory relative
    # to this package, so that the prefix can move. Otherwise MINICC_LIBRARY
    # names the library (the tests name the build's), or the dynamic
    # loader's search finds it, as for a package installed by pip.
    try:
        from . import _paths  # type: ignore[attr-defined]
    except ImportError:
        _paths = None
    if _paths is not None:
        return str((Path(__file__).resolve().parent / _paths.LIBRARY_DIR / _SONAME).resolve())
    return os.environ.get("MINICC_LIBRARY") or _SONAME


def _load() -> ctypes.CDLL:
    path = _library_path()
    try:
        lib = ctypes.CDLL(path)
    except OSError as problem:
        raise ImportError(f"minicc: cannot load {path} ({problem}); install libminicc or name it in "
                          "MINICC_LIBRARY") from None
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
    text_p = ctypes.POINTER(ctypes.c_void_p)
    for name in ("minicc_format_source", "minicc_fix_source"):
        getattr(lib, name).argtypes = [ctypes.c_char_p, ctypes.c_size_t, text_p, size_p]
        getattr(lib, name).restype = ctypes.c_int
    lib.minicc_text_free.argtypes = [ctypes.c_void_p]
    lib.minicc_text_free.restype = None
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


class _Names(Dict[int, str]):
    """Names by value; a value the library adds later than this package reads as its number."""

    def __missing__(self, value: int) -> str:
        return str(value)


def _names(table: Sequence[str]) -> _Names:
    return _Names(enumerate(table))


_TOKEN_NAMES = _names(TOKEN_TYPES)
_STATEMENT_NAMES = _names(_STATEMENT_KINDS)
_STEP_NAMES = _names(_STEP_KINDS)
_RULE_NAMES = _names(_RESUME_RULES)

_MAX_SIZE = 0x7FFFFFFF  # the library's offsets are 32-bit

# The status of minicc_format_source and minicc_fix_source.
_TEXT_DONE, _TEXT_HAS_ERRORS, _TEXT_NO_MEMORY = 0, 1, 2


class Point(NamedTuple):
    """A place in the source: line and column from 1, in bytes, and the byte offset."""

    line: int
    column: int
    offset: int


def _point(place: _Place) -> Point:
    return Point(place.line, place.column, place.offset)


def _text(value: Optional[bytes]) -> Optional[str]:
    return None if value is None else value.decode("utf-8", "surrogateescape")


# The records with only 32-bit fields are read as arrays of words: a field is
# a column, every stride-th word from its first.
def _word(record: Any, *path: str) -> int:
    offset = 0
    for name in path:
        offset += getattr(record, name).offset
        record = dict(record._fields_)[name]
    return offset // 4


def _stride(record: Any) -> int:
    return ctypes.sizeof(record) // 4


def _words(pointer: Any, count: int, record: Any) -> "array.array[int]":
    words = array.array("i")
    assert words.itemsize == 4
    if count:
        address = ctypes.cast(pointer, ctypes.c_void_p).value
        words.frombytes((ctypes.c_char * (count * ctypes.sizeof(record))).from_address(address))
    return words


_new_point = partial(tuple.__new__, Point)
_P_OFFSET, _P_LINE, _P_COLUMN = (_word(_Place, name) for name in ("offset", "line", "column"))


def _points(words: "array.array[int]", stride: int, first: int, low: int = 0,
            high: Optional[int] = None) -> "Iterator[Point]":
    """The column of the places at word first of each record of words[low:high]."""
    start = low + first
    return map(_new_point, zip(words[start + _P_LINE:high:stride], words[start + _P_COLUMN:high:stride],
                               words[start + _P_OFFSET:high:stride]))


_S = _stride(_Statement)
_S_TYPE = _word(_Statement, "type")
_S_PARENT = _word(_Statement, "parent")
_S_START = _word(_Statement, "start")
_S_END = _word(_Statement, "end")
_S_CONSTANT = _word(_Statement, "constant")
_S_CONSTANT_END = _word(_Statement, "constant_end")
_S_THEN = _word(_Statement, "statement_if")
_S_ELSE = _word(_Statement, "statement_else")
_S_ELSE_OFFSET = _word(_Statement, "else_offset")
_T = _stride(_Token)
_T_TYPE = _word(_Token, "type")
_T_START = _word(_Token, "start")
_T_END = _word(_Token, "end")


class Statement:
    """A `return` or an `if`, with its places; iterating yields every statement below it.

    A statement keeps the library's records it reads alive. Statements are
    equal when they are the same statement of the same document."""

    __slots__ = ("kind", "constant", "start", "end", "_records", "_index")

    def __init__(self, kind: str, constant: str, start: Point, end: Point, records: _Records,
                 index: int) -> None:
        self.kind = kind  # "return" or "if"
        self.constant = constant  # return's value or if's condition, as written
        self.start = start  # its first token
        self.end = end  # just after its last token
        self._records = records
        self._index = index

    def _field(self, word: int) -> int:
        return self._records.words[self._index * _S + word]

    def _statement(self, word: int) -> Optional[Statement]:
        index = self._field(word)
        return None if index < 0 else self._records.statements(index, index + 1)[0]

    @property
    def then(self) -> Optional[Statement]:
        """An if's statement; None for a return."""
        return self._statement(_S_THEN)

    @property
    def else_(self) -> Optional[Statement]:
        """An if's else-branch, or None."""
        return self._statement(_S_ELSE)

    @property
    def parent(self) -> Optional[Statement]:
        """The if this statement is a branch of, or None at the top."""
        return self._statement(_S_PARENT)

    @property
    def constant_start(self) -> Point:
        words, first = self._records.words, self._index * _S + _S_CONSTANT
        return Point(words[first + _P_LINE], words[first + _P_COLUMN], words[first + _P_OFFSET])

    @property
    def constant_end(self) -> int:
        """The offset just after the constant."""
        return self._field(_S_CONSTANT_END)

    @property
    def else_offset(self) -> Optional[int]:
        """The offset of an if's `else`, or None."""
        offset = self._field(_S_ELSE_OFFSET)
        return None if offset < 0 else offset

    def __iter__(self) -> Iterator[Statement]:
        # The statements below one follow it in the document's order, up to
        # its last branch's last one.
        words, last = self._records.words, self._index
        while True:
            branch = max(words[last * _S + _S_ELSE], words[last * _S + _S_THEN])
            if branch < 0:
                break
            last = branch
        return self._records.each(self._index + 1, last + 1)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Statement):
            return NotImplemented
        return self._records is other._records and self._index == other._index

    def __hash__(self) -> int:
        return hash((id(self._records), self._index))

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


_new_token = partial(tuple.__new__, Token)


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


class _Records:
    """The library's document and its statements' records, freed when nothing holds them.

    Statements hold this, not their Document, so that a document with its
    statements held in it is no reference cycle and is freed as soon as it
    is dropped."""

    __slots__ = ("handle", "source", "_words", "_text", "__weakref__")

    def __init__(self, source: bytes, handle: ctypes._Pointer) -> None:  # type: ignore[type-arg]
        self.handle = handle
        self.source = source
        self._words: Optional[array.array[int]] = None
        self._text: Optional[str] = None
        weakref.finalize(self, _free, handle)

    @property
    def words(self) -> "array.array[int]":
        if self._words is None:
            doc = self.handle.contents
            self._words = _words(doc.statements, doc.statement_count, _Statement)
        return self._words

    def statements(self, first: int, last: int) -> List[Statement]:
        """Statements first up to last, each column read in one pass: reading
        one statement field by field in Python costs many times more."""
        words = self.words
        if self._text is None:
            self._text = self.source.decode("latin-1")  # a constant's digits are ASCII
        low, high = first * _S, last * _S
        return list(map(
            Statement,
            map(_STATEMENT_NAMES.__getitem__, words[low + _S_TYPE:high:_S]),
            map(self._text.__getitem__,
                map(slice, words[low + _S_CONSTANT:high:_S], words[low + _S_CONSTANT_END:high:_S])),
            _points(words, _S, _S_START, low, high),
            _points(words, _S, _S_END, low, high),
            repeat(self, last - first),
            range(first, last)))

    def each(self, first: int, last: int) -> Iterator[Statement]:
        """Statements first up to last, made a block at a time: those the
        caller drops are freed before the next block is made, so that the
        cyclic collector, run every few hundred objects made, never has many
        of them to walk."""
        for low in range(first, last, _BLOCK):
            yield from self.statements(low, min(low + _BLOCK, last))


_BLOCK = 128


class Document:
    """The statements, errors, tokens and steps of one source, each read from the library on first use."""

    def __init__(self, source: bytes, handle: ctypes._Pointer) -> None:  # type: ignore[type-arg]
        self.source = source
        self._records = _Records(source, handle)
        self._handle = handle
        self._statements: Optional[Tuple[Statement, ...]] = None
        self._errors: Optional[Tuple[Error, ...]] = None
        self._json: Optional[str] = None
        self._tokens: Optional[Tuple[Token, ...]] = None
        self._steps: Optional[Tuple[Step, ...]] = None

    @property
    def statements(self) -> Tuple[Statement, ...]:
        """The top-level statements, in file order."""
        if self._statements is None:
            top = map((-1).__eq__, self._records.words[_S_PARENT::_S])
            self._statements = tuple(compress(self.nodes(), top))
        return self._statements

    def nodes(self) -> Iterator[Statement]:
        """Every statement, in file order, each before the ones below it."""
        return self._records.each(0, self._handle.contents.statement_count)

    def _read_errors(self) -> Tuple[Error, ...]:
        doc = self._handle.contents
        handle = self._handle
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
        return tuple(errors)

    @property
    def errors(self) -> Tuple[Error, ...]:
        """Every error, in file order: none for a source without any."""
        if self._errors is None:
            with _lock:
                if self._errors is None:
                    self._errors = self._read_errors()
        return self._errors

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
        """Every token, invalid ones included, TOKEN_EOF last."""
        if self._tokens is None:
            count = ctypes.c_size_t()
            with _lock:
                raw = _lib.minicc_document_tokens(self._handle, ctypes.byref(count))
                if not raw:
                    raise MemoryError("minicc: out of memory listing the tokens")
                words = _words(raw, count.value, _Token)
                ends = words[_T_END::_T]
                self._tokens = tuple(map(_new_token, zip(
                    map(_TOKEN_NAMES.__getitem__, words[_T_TYPE::_T]),
                    map(self.source.__getitem__, map(slice, words[_T_START::_T], ends)),
                    _points(words, _T, _T_START),
                    ends)))
        return self._tokens

    @property
    def steps(self) -> Tuple[Step, ...]:
        """The steps of the reading, as `minicc-parse --trace -k` shows them."""
        if self._steps is None:
            count = ctypes.c_size_t()
            with _lock:
                raw = _lib.minicc_document_steps(self._handle, ctypes.byref(count))
                if not raw:
                    raise MemoryError("minicc: out of memory listing the steps")
                self._steps = tuple(
                    Step(_STEP_NAMES[s.kind], s.depth, _TOKEN_NAMES[s.token_type], _point(s.place),
                         s.token_end, _point(s.other) if s.other.offset >= 0 else None,
                         _STATEMENT_NAMES[s.statement_type] if s.kind == 5 else None,
                         _RULE_NAMES[s.rule] if s.kind == 8 else None,
                         None if s.error < 0 else s.error)
                    for s in raw[:count.value])
        return self._steps


class SyntaxErrors(Exception):
    """The errors that keep a source from being formatted, or left after every fix.

    errors are the Document's Error values, at their places in document.source:
    the source given to format, the fixed text for fix."""

    def __init__(self, document: Document) -> None:
        self.document = document
        self.errors: Tuple[Error, ...] = document.errors
        first = self.errors[0]
        more = len(self.errors) - 1
        message = f"{first.place.line}:{first.place.column}: {first.message}"
        if more:
            message += f" (and {more} more error{'s' if more > 1 else ''})"
        super().__init__(message)


def _source_bytes(source: Union[bytes, bytearray, memoryview, str], function: str) -> bytes:
    if isinstance(source, str):
        if len(source) > _MAX_SIZE:
            raise ValueError(f"minicc.{function}: the source is larger than 2 GiB")
        data = source.encode("utf-8", "surrogateescape")
    elif isinstance(source, (bytes, bytearray, memoryview)):
        # Measured before it is copied: a memoryview counts items, not bytes.
        if memoryview(source).nbytes > _MAX_SIZE:
            raise ValueError(f"minicc.{function}: the source is larger than 2 GiB")
        data = bytes(source)
    else:
        raise TypeError(f"minicc.{function}: source must be bytes or str, not {type(source).__name__}")
    if len(data) > _MAX_SIZE:
        raise ValueError(f"minicc.{function}: the source is larger than 2 GiB")
    return data


def parse(source: Union[bytes, bytearray, memoryview, str]) -> Document:
    """Reads every statement and every error of source.

    Never raises for what the source holds; TypeError for anything but bytes
    or text, ValueError for a source over 2 GiB or text that is no UTF-8,
    MemoryError if the library runs out of memory."""
    data = _source_bytes(source, "parse")
    with _lock:
        handle = _lib.minicc_parse_document(data, len(data))
    if not handle:
        raise MemoryError("minicc: out of memory reading the source")
    return Document(data, handle)


def _text_of(function: Any, data: bytes, name: str) -> Tuple[int, Optional[bytes]]:
    text = ctypes.c_void_p()
    length = ctypes.c_size_t()
    with _lock:
        status = function(data, len(data), ctypes.byref(text), ctypes.byref(length))
        try:
            made = ctypes.string_at(text.value, length.value) if text.value else None
        finally:
            _lib.minicc_text_free(text)
    if status not in (_TEXT_DONE, _TEXT_HAS_ERRORS):
        raise MemoryError(f"minicc.{name}: out of memory")
    return status, made


def format(source: Union[bytes, bytearray, memoryview, str]) -> str:
    """source laid out as `minicc-format` writes it.

    Raises SyntaxErrors, with every error of source, for a source with any:
    it has no layout. Arguments as for parse."""
    data = _source_bytes(source, "format")
    status, text = _text_of(_lib.minicc_format_source, data, "format")
    if status == _TEXT_HAS_ERRORS or text is None:
        raise SyntaxErrors(parse(data))
    return text.decode("utf-8", "surrogateescape")


def fix(source: Union[bytes, bytearray, memoryview, str]) -> str:
    """source with every fix applied, as `minicc-format --fix` applies them, not laid out.

    The fixes of all errors at once, then the text read and fixed again while
    a round applies any; a source without errors comes back as it is, and
    format(fix(source)) is what `minicc-format --fix` writes. Raises
    SyntaxErrors when errors are left that no fix mends, as the command then
    writes nothing: their places are in the fixed text, the error's
    document.source. Arguments as for parse."""
    data = _source_bytes(source, "fix")
    status, text = _text_of(_lib.minicc_fix_source, data, "fix")
    assert text is not None
    if status == _TEXT_HAS_ERRORS:
        raise SyntaxErrors(parse(text))
    return text.decode("utf-8", "surrogateescape")


def steps(source: Union[bytes, bytearray, memoryview, str]) -> Tuple[Step, ...]:
    """The steps of reading source, as `minicc-parse --trace -k` shows them."""
    return parse(source).steps
