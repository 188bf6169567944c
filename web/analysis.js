// The analysis of one source for the playground: the document of the
// module's API (Module.api, the npm package's), read into flat typed arrays
// that the page reads as it draws; its errors as the command's JSON writes
// them.
// The function is self-contained, since the page runs it in a worker from its
// source text (and in the page itself where a worker cannot start). Offsets
// in the documents count UTF-8 bytes; the editor counts UTF-16 code units:
// the maps go both ways.
'use strict';

function createAnalysis() {
  const ROLES = [null, 'statement_if', 'statement_else', 'expression'];
  const ROW_STATEMENT = 0;
  const ROW_EXPRESSION = 1;
  const ROW_NONE = 2;  // an absent else

  // The last index i with a[i] <= x, or -1.
  function lastAtMost(a, x) {
    let lo = 0;
    let hi = a.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (a[mid] <= x) lo = mid + 1;
      else hi = mid;
    }
    return lo - 1;
  }

  // The index of the first character of every line.
  function lineStarts(text) {
    const starts = [0];
    for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
    return Int32Array.from(starts);
  }

  // For text that is not all ASCII: for every byte offset the index of the
  // character it is part of (floor) and of the character after it unless it
  // starts one (ceil), and for every index its byte offset. TextEncoder
  // writes a lone surrogate as the three bytes of U+FFFD, and so does this.
  function offsetMaps(text, size) {
    const floor = new Int32Array(size + 1);
    const ceil = new Int32Array(size + 1);
    const toByte = new Int32Array(text.length + 1);
    let b = 0;
    for (let i = 0; i < text.length;) {
      const c = text.codePointAt(i);
      const pair = c > 0xffff;
      const units = pair ? 2 : 1;
      const bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
      for (let k = 0; k < bytes; k++) {
        floor[b + k] = i;
        ceil[b + k] = k === 0 ? i : i + units;
      }
      toByte[i] = b;
      if (pair) toByte[i + 1] = b;
      b += bytes;
      i += units;
    }
    floor[size] = ceil[size] = text.length;
    toByte[text.length] = size;
    return { floor, ceil, toByte };
  }

  // The model of text (bytes: its UTF-8 form) and the buffers to transfer.
  function analyse(minicc, text, bytes) {
    const t1 = performance.now();
    const doc = minicc.api.parse(bytes);
    try {
      const t2 = performance.now();
      const tokens = doc.tokens;
      const t3 = performance.now();
      const errors = doc.errors.map((e) => e.toJSON());
      const t4 = performance.now();
      const m = modelOf(text, bytes, tokens, errors, minicc.api.TOKEN_TYPES);
      buildRows(m, doc.statements);
      // The readings, for the edits read around their change.
      m.entries = doc.entries;
      m.timings = { parse: t2 - t1, lex: t3 - t2, json: t4 - t3, model: performance.now() - t4 };
      const transfer = [];
      for (const v of Object.values(m)) if (ArrayBuffer.isView(v)) transfer.push(v.buffer);
      if (m.maps) transfer.push(m.maps.floor.buffer, m.maps.ceil.buffer, m.maps.toByte.buffer);
      return { model: m, transfer };
    } finally {
      doc.delete();
    }
  }

  // Token types are coded by their place in the module's table, so that the
  // models of two texts share their codes.
  function modelOf(text, bytes, tokens, errors, tokenTypes) {
    const n = tokens.length;
    const m = {
      size: bytes.length,
      errors,
      errorOffset: Int32Array.from(errors, (e) => e.offset),
      lines: lineStarts(text),
      maps: bytes.length === text.length ? null : offsetMaps(text, bytes.length),
      typeNames: [...tokenTypes],
      tokenCount: n,
      tokenType: new Uint8Array(n),
      tokenOffset: new Int32Array(n),
      tokenEnd: new Int32Array(n),
      tokenLine: new Int32Array(n),
      tokenColumn: new Int32Array(n),
      tokenStart: new Int32Array(n),  // string indices
      tokenStop: new Int32Array(n),
      invalid: 0,
    };
    const codes = new Map(tokenTypes.map((type, code) => [type, code]));
    const floor = m.maps ? m.maps.floor : null;
    const ceil = m.maps ? m.maps.ceil : null;
    for (let i = 0; i < n; i++) {
      const t = tokens[i];
      let code = codes.get(t.type);
      if (code === undefined) {
        code = m.typeNames.length;
        codes.set(t.type, code);
        m.typeNames.push(t.type);
      }
      const offset = t.start.offset;
      const end = t.end.offset;
      m.tokenType[i] = code;
      m.tokenOffset[i] = offset;
      m.tokenEnd[i] = end;
      m.tokenLine[i] = t.start.line;
      m.tokenColumn[i] = t.start.column;
      m.tokenStart[i] = floor ? floor[offset] : offset;
      m.tokenStop[i] = ceil ? ceil[end] : end;
      if (t.type === 'TOKEN_INVALID') m.invalid++;
    }
    return m;
  }

  // The tree as rows in document order: one per statement, one per
  // expression, one per absent else; the statements' offsets less by. A statement's bytes run from its first
  // token to just after its last, as the document gives them.
  function buildRows(m, statements, by = 0) {
    const depth = [];
    const kind = [];
    const role = [];
    const type = [];
    const start = [];
    const end = [];
    const token = [];
    const top = [];
    const row = (d, k, r, ty, s, e, t) => {
      depth.push(d);
      kind.push(k);
      role.push(r);
      type.push(ty);
      start.push(s);
      end.push(e);
      token.push(t);
      return depth.length - 1;
    };
    const tokenAt = (b) => lastAtMost(m.tokenOffset, b);
    function node(s, d, r) {
      const isIf = s.kind === 'if';
      const start = s.start.offset - by;
      const at = row(d, ROW_STATEMENT, r, isIf ? 1 : 0, start, s.end.offset - by, tokenAt(start));
      const k = tokenAt(s.constantStart.offset - by);
      row(d + 1, ROW_EXPRESSION, 3, 0, m.tokenOffset[k], m.tokenEnd[k], k);
      if (isIf) {
        for (const [child, code] of [[s.then, 1], [s.else, 2]]) {
          if (child) node(child, d + 1, code);
          else row(d + 1, ROW_NONE, code, 0, -1, -1, -1);
        }
      }
      return at;
    }
    for (const s of statements) top.push(node(s, 0, 0));
    m.rowCount = depth.length;
    m.rowDepth = Int32Array.from(depth);
    m.rowKind = Uint8Array.from(kind);
    m.rowRole = Uint8Array.from(role);
    m.rowType = Uint8Array.from(type);
    m.rowStart = Int32Array.from(start);
    m.rowEnd = Int32Array.from(end);
    m.rowToken = Int32Array.from(token);
    m.topRows = Int32Array.from(top);
    m.statementStart = Int32Array.from(top, (r) => m.rowStart[r]);
  }

  return { analyse, modelOf, buildRows, offsetMaps, lastAtMost, lineStarts, ROLES, ROW_STATEMENT, ROW_EXPRESSION, ROW_NONE };
}
