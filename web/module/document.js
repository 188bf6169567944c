// Appended to the module (--post-js) after api.js: Module.api, the
// documents of the npm package and of the playground's analysis. A document
// is read from the module's memory, record by record (the structs of
// document.h as 32-bit words), never from a JSON text. It owns its C
// document until delete(); every use after that throws.
(function () {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder('utf-8');

  // The records' sizes in words, as main_web.cpp checks them.
  const STATEMENT_WORDS = 15;
  const ERROR_WORDS = 9;
  const EDIT_WORDS = 7;
  const RELATED_WORDS = 4;
  const TOKEN_WORDS = 5;
  const STEP_WORDS = 13;
  // The document interface's bound on a source, in bytes.
  const MAX_SOURCE_BYTES = 0x7fffffff;

  const TOKEN_TYPES = Object.freeze(['TOKEN_INVALID', 'TOKEN_EOF', 'TOKEN_IDENTIFIER', 'TOKEN_CONSTANT', 'TOKEN_INT',
    'TOKEN_VOID', 'TOKEN_RETURN', 'TOKEN_IF', 'TOKEN_ELSE', 'TOKEN_LPAREN', 'TOKEN_RPAREN', 'TOKEN_LBRACE',
    'TOKEN_RBRACE', 'TOKEN_SEMICOLON']);
  const STATEMENT_KINDS = ['return', 'if'];
  const STATEMENT_TYPES = ['STATEMENT_RETURN', 'STATEMENT_IF_ELSE'];
  const ERROR_KINDS = [null, 'expected_statement', 'expected_token', 'nesting', 'tree_store'];
  // As `minicc-parse --trace --json` names them.
  const STEP_KINDS = ['enter', 'look', 'take', 'else', 'no-else', 'leave', 'error', 'skip', 'resume', 'limit',
    'close-if'];
  const RESUME_RULES = ['statement', 'line', 'comment', 'nesting', 'after', 'end'];
  const STEP_LEAVE = 5;
  const STEP_RESUME = 8;

  // A value the module adds later than this table still reads.
  const name = (table, value) => (value < table.length ? table[value] : String(value));

  function describe(value) {
    if (value === null) return 'null';
    if (typeof value !== 'object') return typeof value;
    return value.constructor && value.constructor.name ? value.constructor.name : 'object';
  }

  // The source's bytes: a string as UTF-8 (TextEncoder: a lone surrogate
  // becomes U+FFFD), a Uint8Array copied, so that the document does not
  // change when the caller's array does.
  function sourceBytes(source, what) {
    const tooLarge = (length) => new RangeError(`minicc.${what}: a source of ${length} bytes is over the limit of ${MAX_SOURCE_BYTES}`);
    if (source instanceof Uint8Array) {
      if (source.length > MAX_SOURCE_BYTES) throw tooLarge(source.length);
      // new Uint8Array, not slice(): a Node Buffer's slice() is a view.
      return new Uint8Array(source);
    }
    if (typeof source !== 'string') {
      throw new TypeError(`minicc.${what}: the source must be a string or a Uint8Array, not ${describe(source)}`);
    }
    const bytes = encoder.encode(source);
    if (bytes.length > MAX_SOURCE_BYTES) throw tooLarge(bytes.length);
    return bytes;
  }

  // The NUL-terminated UTF-8 text at ptr, or null for a null pointer.
  function cString(ptr) {
    if (ptr === 0) return null;
    const heap = HEAPU8;
    return decoder.decode(heap.subarray(ptr, heap.indexOf(0, ptr)));
  }

  // count records of words each at ptr, copied out of the heap (which may
  // move when it grows).
  const records = (ptr, count, words) => HEAP32.slice(ptr >> 2, (ptr >> 2) + count * words);

  const point = (w, at) => ({ line: w[at + 1], column: w[at + 2], offset: w[at] });
  const placeJson = (p) => ({ offset: p.offset, line: p.line, column: p.column });

  // One byte a code point: the bytes of a token as they are, as the
  // command's --tokens --json writes them.
  function byteText(bytes, start, end) {
    let s = '';
    for (let i = start; i < end; i++) s += String.fromCharCode(bytes[i]);
    return s;
  }

  // The text of the token types that have one; null where it varies.
  const FIXED_TEXT = [null, '', null, null, 'int', 'void', 'return', 'if', 'else', '(', ')', '{', '}', ';'];

  class Token {
    constructor(type, text, start, end) {
      this.type = type;
      this.text = text;
      this.start = start;
      this.end = end;
    }
  }

  class Statement {
    constructor(doc, index) {
      this._doc = doc;
      this._at = index * STATEMENT_WORDS;
    }
    get _words() { return this._doc._live()._statementWords; }
    get kind() { return STATEMENT_KINDS[this._words[this._at]]; }
    get type() { return STATEMENT_TYPES[this._words[this._at]]; }
    get start() { return point(this._words, this._at + 2); }
    get end() { return point(this._words, this._at + 5); }
    get constant() {
      const w = this._words;
      return byteText(this._doc.source, w[this._at + 8], w[this._at + 11]);
    }
    get constantStart() { return point(this._words, this._at + 8); }
    get constantEnd() { return this._words[this._at + 11]; }
    get parent() { return this._doc._node(this._words[this._at + 1]); }
    get then() { return this._doc._node(this._words[this._at + 12]); }
    get else() { return this._doc._node(this._words[this._at + 13]); }
    get elseOffset() {
      const offset = this._words[this._at + 14];
      return offset < 0 ? null : offset;
    }
    // Every statement below this one, in file order.
    *descendants() {
      for (const child of [this.then, this.else]) {
        if (child === null) continue;
        yield child;
        yield* child.descendants();
      }
    }
    toJSON() {
      const start = this.start;
      const constant = this.constantStart;
      const json = {
        type: this.type, offset: start.offset, line: start.line, column: start.column, end: placeJson(this.end),
        expression: { type: 'TOKEN_CONSTANT', str: this.constant, offset: constant.offset, line: constant.line,
          column: constant.column },
      };
      if (this.kind === 'if') {
        json.statement_if = this.then.toJSON();
        json.statement_else = this.else === null ? null : this.else.toJSON();
      }
      return json;
    }
  }

  // A syntax error or a limit: a value, never thrown by parse.
  class ParseError {
    constructor(fields) {
      Object.assign(this, fields);
    }
    // The error as the command's JSON writes it.
    toJSON() {
      const { place } = this;
      return {
        offset: place.offset, line: place.line, column: place.column, expected: this.expected, found: this.found,
        message: this.message, note: this.note,
        fix: this.fix === null ? null : this.fix.map((edit) => ({ start: placeJson(edit.start), end: placeJson(edit.end),
          text: edit.text })),
        related: this.related.map((r) => Object.assign(placeJson(r.place), { message: r.message })),
      };
    }
  }

  // The C document of a Document that is garbage before its delete().
  const finalizer = typeof FinalizationRegistry === 'function' ?
    new FinalizationRegistry((handle) => Module['_minicc_web_document_free'](handle)) : null;

  class Document {
    constructor(handle, source) {
      this._handle = handle;
      this.source = source;
      const w = handle >> 2;
      const [statements, statementCount, errors, errorCount] = HEAPU32.subarray(w, w + 4);
      this._statementWords = records(statements, statementCount, STATEMENT_WORDS);
      this._errorWords = records(errors, errorCount, ERROR_WORDS);
      this._nodes = new Array(statementCount);
      this._statements = null;
      this._errors = null;
      this._tokens = null;
      this._steps = null;
      if (finalizer) finalizer.register(this, handle, this);
    }

    _live() {
      if (this._handle === 0) throw new Error('minicc: the document was deleted');
      return this;
    }

    _node(index) {
      if (index < 0) return null;
      return this._nodes[index] || (this._nodes[index] = new Statement(this, index));
    }

    // The top-level statements, in file order.
    get statements() {
      this._live();
      if (this._statements === null) {
        const top = [];
        const w = this._statementWords;
        for (let i = 0, n = this._nodes.length; i < n; i++) if (w[i * STATEMENT_WORDS + 1] < 0) top.push(this._node(i));
        this._statements = Object.freeze(top);
      }
      return this._statements;
    }

    // Every statement, in file order, each before the ones below it.
    *nodes() {
      this._live();
      for (let i = 0; i < this._nodes.length; i++) yield this._node(i);
    }

    get errors() {
      this._live();
      if (this._errors === null) this._errors = Object.freeze(this._readErrors());
      return this._errors;
    }

    _readErrors() {
      const w = this._errorWords;
      const strings = new Map();  // found, expected and notes are a few texts, met again and again
      const text = (ptr) => {
        let s = strings.get(ptr);
        if (s === undefined) strings.set(ptr, (s = cString(ptr)));
        return s;
      };
      const errors = [];
      for (let i = 0, at = 0; at < w.length; i++, at += ERROR_WORDS) {
        const edits = Module['_minicc_web_document_fix'](this._handle, i);
        const editWords = records(edits, Module['_minicc_web_length'](), EDIT_WORDS);
        const fix = [];
        for (let k = 0; k < editWords.length; k += EDIT_WORDS) {
          fix.push(Object.freeze({ start: point(editWords, k), end: point(editWords, k + 3),
            text: text(editWords[k + 6]) }));
        }
        const related = Module['_minicc_web_document_related'](this._handle, i);
        const relatedWords = records(related, Module['_minicc_web_length'](), RELATED_WORDS);
        const places = [];
        for (let k = 0; k < relatedWords.length; k += RELATED_WORDS) {
          places.push(Object.freeze({ place: point(relatedWords, k), message: text(relatedWords[k + 3]) }));
        }
        errors.push(Object.freeze(new ParseError({
          kind: name(ERROR_KINDS, w[at]),
          place: point(w, at + 1),
          foundEnd: w[at + 4],
          expected: text(w[at + 5]),
          found: text(w[at + 6]),
          message: cString(w[at + 7]),
          note: text(w[at + 8]),
          fix: fix.length ? Object.freeze(fix) : null,
          related: Object.freeze(places),
        })));
      }
      return errors;
    }

    // Every token of the source up to TOKEN_EOF, invalid ones included; read
    // on first use.
    get tokens() {
      this._live();
      if (this._tokens === null) {
        const w = this._records('_minicc_web_document_tokens', TOKEN_WORDS, 'listing the tokens');
        const source = this.source;
        const tokens = new Array(w.length / TOKEN_WORDS);
        for (let i = 0, at = 0; at < w.length; i++, at += TOKEN_WORDS) {
          const type = w[at];
          const offset = w[at + 1];
          const line = w[at + 2];
          const column = w[at + 3];
          const end = w[at + 4];
          const text = type < FIXED_TEXT.length && FIXED_TEXT[type] !== null ? FIXED_TEXT[type] : byteText(source, offset, end);
          // No token holds a line feed: its end is on its first line.
          tokens[i] = new Token(name(TOKEN_TYPES, type), text, { line, column, offset },
            { line, column: column + end - offset, offset: end });
        }
        this._tokens = Object.freeze(tokens);
      }
      return this._tokens;
    }

    // The steps of the reading, as `minicc-parse --trace -k` shows them;
    // made on first use. A step's start and end are its token's; a leave's,
    // its statement's.
    get steps() {
      this._live();
      if (this._steps === null) {
        const w = this._records('_minicc_web_document_steps', STEP_WORDS, 'listing the steps');
        const steps = [];
        for (let at = 0; at < w.length; at += STEP_WORDS) {
          const kind = w[at];
          const place = point(w, at + 3);
          const other = w[at + 7] < 0 ? null : point(w, at + 7);
          const leave = kind === STEP_LEAVE;
          const tokenEnd = w[at + 6];
          steps.push(Object.freeze({
            kind: name(STEP_KINDS, kind), depth: w[at + 1], tokenType: name(TOKEN_TYPES, w[at + 2]), place, tokenEnd,
            other,
            start: leave ? other : place,
            end: leave ? place : { line: place.line, column: place.column + tokenEnd - place.offset, offset: tokenEnd },
            statementType: leave ? STATEMENT_TYPES[w[at + 10]] : null,
            rule: kind === STEP_RESUME ? name(RESUME_RULES, w[at + 11]) : null,
            error: w[at + 12] < 0 ? null : w[at + 12],
          }));
        }
        this._steps = Object.freeze(steps);
      }
      return this._steps;
    }

    // For the page's edits: the readings that made the document, three
    // words each (main_web.cpp, minicc_web_document_entries).
    get entries() {
      this._live();
      const ptr = Module['_minicc_web_document_entries'](this._handle);
      if (ptr === 0) throw new Error('minicc: out of memory listing the readings');
      return records(ptr, Module['_minicc_web_length'](), 3);
    }

    _records(entry, words, what) {
      const ptr = Module[entry](this._handle);
      if (ptr === 0) {
        const fault = cString(Module['_minicc_web_fault']());
        throw new Error('minicc: ' + (fault || 'out of memory ' + what));
      }
      return records(ptr, Module['_minicc_web_length'](), words);
    }

    // The document of `minicc-parse --json -k --max-errors=0 -` for the same
    // bytes, as an object: JSON.stringify(doc) gives the command's data.
    toJSON() {
      const errors = this.errors.map((e) => e.toJSON());
      return {
        file: '<stdin>', statements: this.statements.map((s) => s.toJSON()), error: errors.length ? errors[0] : null,
        errors, stopped: false,
      };
    }

    get deleted() { return this._handle === 0; }

    // Frees the document's memory in the module; any use after it throws.
    // A second delete() does nothing.
    delete() {
      if (this._handle === 0) return;
      if (finalizer) finalizer.unregister(this);
      Module['_minicc_web_document_free'](this._handle);
      this._handle = 0;
    }
  }

  // Every error of a source that format() refuses.
  class SyntaxErrors extends Error {
    constructor(errors) {
      const first = errors[0];
      const more = errors.length > 1 ? ` (and ${errors.length - 1} more)` : '';
      super(`minicc: ${first.place.line}:${first.place.column}: ${first.message}${more}`);
      this.name = 'SyntaxErrors';
      this.errors = errors;
    }
  }

  function documentOf(bytes) {
    const handle = Module['callWithSource'](Module['_minicc_web_document'], bytes, (ptr) => ptr);
    return new Document(handle, bytes);
  }

  const parse = (source) => documentOf(sourceBytes(source, 'parse'));

  // For the page's edits: the document of bytes, a longer text's from just
  // before one of its readings on, read from start in the reader's state there
  // up to the first reading at or after stop (main_web.cpp,
  // minicc_web_document_span).
  Module['documentSpan'] = function (bytes, start, state, stop) {
    const span = (buf, size) => Module['_minicc_web_document_span'](buf, size, start, state, stop);
    return new Document(Module['callWithSource'](span, bytes, (ptr) => ptr), bytes);
  };

  // The steps without the document.
  function steps(source) {
    const doc = documentOf(sourceBytes(source, 'steps'));
    try {
      return doc.steps;
    } finally {
      doc.delete();
    }
  }

  // The text of a format or a fix, of the kind the source was given as.
  const sameKind = (source, result) => (typeof source === 'string' ? result.text : result.bytes);

  function format(source) {
    const bytes = sourceBytes(source, 'format');
    const result = Module['format'](bytes);
    if (result.status === 'done') return sameKind(source, result);
    const doc = documentOf(bytes);
    const errors = doc.errors;
    doc.delete();
    throw new SyntaxErrors(errors);
  }

  function fix(source) {
    return sameKind(source, Module['fixAll'](sourceBytes(source, 'fix')));
  }

  Module['api'] = Object.freeze({ parse, format, fix, steps, Document, SyntaxErrors, TOKEN_TYPES, MAX_SOURCE_BYTES });
})();
