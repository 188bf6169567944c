// The model of an edited text made from the model before the edit, reading
// again only the statements around the change: the module reads them as a
// source of their own, and what lies after them is the old model shifted.
// The reading of a statement depends on the text before it only through the
// reader's state where it starts, so the part read again starts at a good
// statement before the change and ends after a good statement past it whose
// last token is the old one; where the state could differ (an `else` that
// an open `if` might take), or the text is not all ASCII (the maps between
// bytes and string indices would change too), there is no such model and
// the page reads the whole text.
'use strict';

function createEditAnalysis(kit) {
  const encoder = new TextEncoder();
  const NOT_ASCII = /[^\x00-\x7f]/;

  // The changed part of text against old: [start, oldEnd) of old became
  // [start, newEnd) of text. The common start and end are found by halving,
  // comparing whole slices, which the engine does far faster than a loop
  // over the characters.
  function changeOf(old, text) {
    const shorter = Math.min(old.length, text.length);
    const longest = (same) => {
      let lo = 0;
      let hi = shorter;
      while (lo < hi) {
        const mid = (lo + hi + 1) >>> 1;
        if (same(mid)) lo = mid;
        else hi = mid - 1;
      }
      return lo;
    };
    const start = longest((n) => old.slice(0, n) === text.slice(0, n));
    const tail = longest((n) => n <= shorter - start && old.slice(old.length - n) === text.slice(text.length - n));
    return { start, oldEnd: old.length - tail, newEnd: text.length - tail };
  }

  // The first index of sorted a whose value is at least x.
  const firstAtLeast = (a, x) => kit.lastAtMost(a, x - 1) + 1;

  // An `else` where a statement starts is read by the reader's state: true
  // if one of model m's stands at byte from or after, outside every statement.
  function elseOutside(m, from) {
    const code = m.typeNames.indexOf('TOKEN_ELSE');
    for (let i = firstAtLeast(m.tokenOffset, from); i < m.tokenCount; i++) {
      if (m.tokenType[i] === code && rowAt(m, m.tokenOffset[i]) < 0) return true;
    }
    return false;
  }

  // Whether ifs that a broken statement left open may be open at byte at of
  // model m: they are the last error's (at or before at), and only where it
  // is a syntax error (a limit leaves none open, and expects nothing) in a
  // statement with an `if`; that began after the good statement before it.
  function mayLeaveIfsOpen(m, at) {
    const k = kit.lastAtMost(m.errorOffset, at);
    if (k < 0 || m.errors[k].expected === null) return false;
    const error = m.errorOffset[k];
    const t = kit.lastAtMost(m.statementStart, error - 1);
    const code = m.typeNames.indexOf('TOKEN_IF');
    for (let i = firstAtLeast(m.tokenOffset, t >= 0 ? m.rowEnd[m.topRows[t]] : 0); i < m.tokenCount &&
      m.tokenOffset[i] <= error; i++) {
      if (m.tokenType[i] === code) return true;
    }
    return false;
  }

  // The model of text, made from model m of the text before; null where the
  // whole text must be read.
  function analyseEdit(minicc, m, text) {
    // A model without maps is of an ASCII text: the text is so if what the
    // change put in is.
    if (m.maps) return null;
    const t0 = performance.now();
    const change = changeOf(m.text, text);
    if (NOT_ASCII.test(text.slice(change.start, change.newEnd))) return null;
    const delta = change.newEnd - change.oldEnd;
    const starts = m.statementStart;
    const count = starts.length;
    // From the good statement before the one the change starts in...
    const before = firstAtLeast(starts, change.start) - 2;
    const from = before >= 0 ? starts[before] : 0;
    // ...to the start of the statement after the first one past the change.
    const after = firstAtLeast(starts, change.oldEnd) + 1;
    const to = after < count ? starts[after] : m.size;
    const toEnd = to === m.size;
    // The reader's state where the part starts: the part is read from none.
    if (from > 0 && mayLeaveIfsOpen(m, from)) return null;

    const part = text.slice(from, to + delta);
    const partBytes = encoder.encode(part);
    const p = kit.analyse(minicc, part, partBytes).model;
    // Its first statement is good, so that the reading of the text before
    // it does not change how it reads.
    if (from > 0 && (p.topRows.length === 0 || p.statementStart[0] !== 0)) return null;
    if (!toEnd) {
      // It ends as the old text's does: with a good statement whose last
      // token is the old one, which the old text's reading goes on from...
      const lastToken = p.tokenCount - 2;  // before TOKEN_EOF
      const last = p.topRows.length - 1;
      if (last < 0 || lastToken < 0 || p.rowEnd[p.topRows[last]] !== p.tokenEnd[lastToken]) return null;
      const oldStart = from + p.tokenOffset[lastToken] - delta;
      const old = tokenAt(m, oldStart);
      if (oldStart < change.oldEnd || old < 0 || m.tokenEnd[old] !== from + p.tokenEnd[lastToken] - delta ||
        m.typeNames[m.tokenType[old]] !== p.typeNames[p.tokenType[lastToken]]) return null;
      // ...with no ifs left open in either, where the rest reads them (at an
      // error's note or an `else` where a statement starts).
      // (Only an error leaves a token outside every statement.)
      const readsState = firstAtLeast(m.errorOffset, to + 1) < m.errors.length ||
        (m.errors.length > 0 && elseOutside(m, to));
      if (readsState && (mayLeaveIfsOpen(m, to) || mayLeaveIfsOpen(p, p.size))) return null;
    }
    if (p.typeNames.length !== m.typeNames.length) return null;
    const model = splice(m, p, from, to, delta);
    // ASCII: the bytes are m's around the part's.
    const bytes = new Uint8Array(model.size);
    bytes.set(m.bytes.subarray(0, from));
    bytes.set(partBytes, from);
    bytes.set(m.bytes.subarray(to), from + partBytes.length);
    model.timings = Object.assign({}, p.timings, { model: performance.now() - t0 - p.timings.parse - p.timings.lex -
      p.timings.json });
    return finishModel(model, text, bytes);
  }

  // The model of the new text: old m's records before byte from, then the
  // part's p shifted to from, then m's from byte to on, shifted by delta.
  function splice(m, p, from, to, delta) {
    // The line starts: m's up to from, the part's after its first, m's
    // after to.
    const l0 = kit.lastAtMost(m.lines, from) + 1;
    const l1 = kit.lastAtMost(m.lines, to) + 1;
    const lines = new Int32Array(l0 + p.lines.length - 1 + m.lines.length - l1);
    lines.set(m.lines.subarray(0, l0));
    copyShifted(lines, l0, p.lines, 1, p.lines.length, from);
    copyShifted(lines, l0 + p.lines.length - 1, m.lines, l1, m.lines.length, delta);
    const placeOf = (b) => {
      const line = kit.lastAtMost(lines, b);
      return { line: line + 1, column: b - lines[line] + 1 };
    };
    const toEnd = to === m.size;
    // The lines and columns after the part: the line the part ends on moves
    // sideways as well as down.
    const oldTo = toEnd ? null : { line: m.tokenLine[tokenAt(m, to)], column: m.tokenColumn[tokenAt(m, to)] };
    const newTo = toEnd ? null : placeOf(to + delta);
    const fromPlace = placeOf(from);

    // Tokens: [0, t0) of m, the part's (its TOKEN_EOF only at the end), [t1, n) of m.
    const t0 = firstAtLeast(m.tokenOffset, from);
    const t1 = toEnd ? m.tokenCount : firstAtLeast(m.tokenOffset, to);
    const pt = toEnd ? p.tokenCount : p.tokenCount - 1;
    const tokenShift = t0 + pt - t1;
    const n = t0 + pt + (m.tokenCount - t1);
    const out = {
      size: m.size + delta, lines, maps: null, typeNames: m.typeNames, tokenCount: n, invalid: 0,
      tokenType: new Uint8Array(n), tokenOffset: new Int32Array(n), tokenEnd: new Int32Array(n),
      tokenLine: new Int32Array(n), tokenColumn: new Int32Array(n),
    };
    // Each array is m's before the part, the part's and m's after it.
    const spliced = (a, key, partBy, tailBy) => {
      a.set(m[key].subarray(0, t0));
      copyShifted(a, t0, p[key], 0, pt, partBy);
      copyShifted(a, t0 + pt, m[key], t1, m.tokenCount, tailBy);
    };
    spliced(out.tokenType, 'tokenType', 0, 0);
    spliced(out.tokenOffset, 'tokenOffset', from, delta);
    spliced(out.tokenEnd, 'tokenEnd', from, delta);
    spliced(out.tokenLine, 'tokenLine', fromPlace.line - 1, newTo ? newTo.line - oldTo.line : 0);
    spliced(out.tokenColumn, 'tokenColumn', 0, 0);
    // The columns on the lines the part starts and ends on move sideways.
    for (let i = 0; i < pt && p.tokenLine[i] === 1; i++) out.tokenColumn[t0 + i] += fromPlace.column - 1;
    for (let i = t1; i < m.tokenCount && m.tokenLine[i] === oldTo.line; i++) {
      out.tokenColumn[i + tokenShift] += newTo.column - oldTo.column;
    }
    // ASCII only: string indices are byte offsets.
    out.tokenStart = out.tokenOffset;
    out.tokenStop = out.tokenEnd;
    const invalid = m.typeNames.indexOf('TOKEN_INVALID');
    out.invalid = m.invalid;
    for (let i = t0; i < t1; i++) if (m.tokenType[i] === invalid) out.invalid--;
    for (let i = 0; i < pt; i++) if (p.tokenType[i] === invalid) out.invalid++;

    // Rows: those of m's statements before the part, the part's, and those
    // of m's statements from byte to on.
    const s0 = firstAtLeast(m.statementStart, from);
    const s1 = toEnd ? m.topRows.length : firstAtLeast(m.statementStart, to);
    const r0 = s0 < m.topRows.length ? m.topRows[s0] : m.rowCount;
    const r1 = s1 < m.topRows.length ? m.topRows[s1] : m.rowCount;
    const rowShift = r0 + p.rowCount - r1;
    out.rowCount = r0 + p.rowCount + (m.rowCount - r1);
    for (const [key, Type, partBy, tailBy] of [['rowDepth', Int32Array, 0, 0], ['rowKind', Uint8Array, 0, 0],
      ['rowRole', Uint8Array, 0, 0], ['rowType', Uint8Array, 0, 0], ['rowStart', Int32Array, from, delta],
      ['rowEnd', Int32Array, from, delta], ['rowToken', Int32Array, t0, tokenShift]]) {
      const a = (out[key] = new Type(out.rowCount));
      a.set(m[key].subarray(0, r0));
      copyShifted(a, r0, p[key], 0, p.rowCount, partBy);
      copyShifted(a, r0 + p.rowCount, m[key], r1, m.rowCount, tailBy);
    }
    const tops = s0 + p.topRows.length + (m.topRows.length - s1);
    out.topRows = new Int32Array(tops);
    out.topRows.set(m.topRows.subarray(0, s0));
    for (let t = 0; t < p.topRows.length; t++) out.topRows[s0 + t] = p.topRows[t] + r0;
    for (let t = s1; t < m.topRows.length; t++) out.topRows[t + s0 + p.topRows.length - s1] = m.topRows[t] + rowShift;
    out.statementStart = Int32Array.from(out.topRows, (r) => out.rowStart[r]);

    // Errors: m's before the part, the part's and m's after it, each place
    // moved to the new text. An error at the token a statement starts with
    // is the reading's before it (which went on there): one at from > 0 is
    // kept, one at to is the old part's.
    const e0 = from > 0 ? firstAtLeast(m.errorOffset, from + 1) : 0;
    const e1 = toEnd ? m.errors.length : firstAtLeast(m.errorOffset, to + 1);
    const moved = (place, by) => Object.assign({}, place, { offset: place.offset + by }, placeOf(place.offset + by));
    const movedError = (e, by) => Object.assign(moved(e, by), {
      fix: e.fix && e.fix.map((edit) => ({ start: moved(edit.start, by), end: moved(edit.end, by), text: edit.text })),
      related: e.related.map((r) => moved(r, by)),
    });
    out.errors = [...m.errors.slice(0, e0), ...p.errors.map((e) => movedError(e, from)),
      ...m.errors.slice(e1).map((e) => movedError(e, delta))];
    out.errorOffset = Int32Array.from(out.errors, (e) => e.offset);
    // The tokens and rows that the part made, for what is found of them
    // alone (as the lists' widths are).
    out.edited = { tokens: [t0, t0 + pt], rows: [r0, r0 + p.rowCount] };
    return out;
  }

  // dst[at + k] = src[start + k] + by for src's [start, end), but for -1,
  // which stands for no place and stays.
  function copyShifted(dst, at, src, start, end, by) {
    if (by === 0) dst.set(src.subarray(start, end), at);
    else for (let i = start; i < end; i++) dst[at + i - start] = src[i] < 0 ? src[i] : src[i] + by;
  }

  return { analyseEdit, changeOf };
}
