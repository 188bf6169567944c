// The model of an edited text made from the model before the edit, reading
// again only the statements around the change, as an edited document does
// (src/minicc_tools/document_edit.h): the module reads on from the first
// reading the change touched, in the reader's state there, through the real
// text after it, until a reading starts where an old one did, moved, in the
// old one's state; the old model after that is shifted. The model keeps the
// readings' places and states for that (m.entries). The maps between bytes
// and string indices of a text that is not all ASCII are spliced the same way.
'use strict';

function createEditAnalysis(kit) {
  const encoder = new TextEncoder();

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

  // The change moved out to whole characters, so that the text before it,
  // in it and after it are each the UTF-8 they are in the whole: no pair of
  // surrogates (or a lone one that TextEncoder writes as U+FFFD) is split.
  function wholeCharacters(old, change) {
    const high = (i) => i >= 0 && i < old.length && (old.charCodeAt(i) & 0xfc00) === 0xd800;
    const low = (i) => i >= 0 && i < old.length && (old.charCodeAt(i) & 0xfc00) === 0xdc00;
    let { start, oldEnd, newEnd } = change;
    while (high(start - 1)) start--;
    while (low(oldEnd)) {
      oldEnd++;
      newEnd++;
    }
    return { start, oldEnd, newEnd };
  }

  // The first index of sorted a whose value is at least x.
  const firstAtLeast = (a, x) => kit.lastAtMost(a, x - 1) + 1;

  // A model's readings (m.entries) are three words each: the offset of the
  // first token read, the reach (one past the last byte any reading up to it
  // looked at) and the kind with the reader's state before it from bit 2.
  const ENTRY_ERROR = 1;
  const kindOf = (entries, k) => entries[3 * k + 2] & 3;
  const stateOf = (entries, k) => entries[3 * k + 2] >>> 2;

  // The first reading of entries whose reach is past offset.
  function firstReaching(entries, offset) {
    let lo = 0;
    let hi = entries.length / 3;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (entries[3 * mid + 1] > offset) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }

  // The reading of entries that starts at offset, or -1.
  function readingAt(entries, offset) {
    let lo = 0;
    let hi = entries.length / 3;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (entries[3 * mid] < offset) lo = mid + 1;
      else hi = mid;
    }
    return lo < entries.length / 3 && entries[3 * lo] === offset ? lo : -1;
  }

  // How many of the first count readings of entries are errors.
  function errorsIn(entries, count) {
    let n = 0;
    for (let k = 0; k < count; k++) if (kindOf(entries, k) === ENTRY_ERROR) n++;
    return n;
  }

  // The last of model m's readings that an open if may change: an error,
  // or one that starts at an `else`; -1 if none. Found once for each model.
  function lastReadingOfIfs(m) {
    if (m.lastReadingOfIfs === undefined) {
      const entries = m.entries;
      const elseCode = m.typeNames.indexOf('TOKEN_ELSE');
      let k = entries.length / 3 - 1;
      for (; k >= 0; k--) {
        if (kindOf(entries, k) === ENTRY_ERROR) break;
        const t = tokenAt(m, entries[3 * k]);
        if (t >= 0 && m.tokenType[t] === elseCode) break;
      }
      m.lastReadingOfIfs = k;
    }
    return m.lastReadingOfIfs;
  }

  // The longest stretch read in the page: an edit whose reading differs
  // for longer (a broken `if` mended, whose open ifs took the elses after
  // it) goes to the whole reading.
  const MAX_SPAN = 256 * 1024;

  // The model of text, made from model m of the text before; null where the
  // whole text must be read.
  function analyseEdit(minicc, m, text) {
    if (!m.entries) return null;
    const t0 = performance.now();
    const at = wholeCharacters(m.text, changeOf(m.text, text));
    // The bytes are m's around the change's; the change in bytes.
    const inserted = encoder.encode(text.slice(at.start, at.newEnd));
    const start = m.indexOf(at.start);
    const oldEnd = m.indexOf(at.oldEnd);
    const change = { start, oldEnd, newEnd: start + inserted.length };
    const delta = change.newEnd - change.oldEnd;
    const bytes = new Uint8Array(m.size + delta);
    bytes.set(m.bytes.subarray(0, change.start));
    bytes.set(inserted, change.start);
    bytes.set(m.bytes.subarray(change.oldEnd), change.newEnd);

    // As the reading of an edited document goes: again from the first reading
    // that looked at a byte the change touched, in the reader's state there...
    const old = m.entries;
    const low = firstReaching(old, change.start);
    const from = low > 0 ? old[3 * low] : 0;
    const state = low > 0 ? stateOf(old, low) : 0;
    if (from > change.start) return null;
    // ...up to the first reading after the change that starts where an old
    // one does, moved, in its state: from there on the readings are the old
    // ones. The stretch read grows until it meets one.
    let span = Math.max(64, change.newEnd + 1 - from);
    let doc = null;
    let pe = null;
    let join = -1;  // the reading of the stretch that is the old one
    let oldJoin = -1;
    let moreIfs = 0;  // the new readings' open ifs at the join less the old ones'
    const tp0 = performance.now();
    // The reading looks at the byte before it too (a fix that deletes a `;`
    // keeps two tokens apart): the module is given the text from there, base.
    const base = from > 0 ? from - 1 : 0;
    for (;;) {
      doc = minicc.documentSpan(bytes.subarray(base), from - base, state, from - base + span);
      pe = doc.entries;
      const count = pe.length / 3;
      for (let k = 0; k < count && join < 0; k++) {
        const at = base + pe[3 * k];
        if (at <= change.newEnd) continue;
        const j = readingAt(old, at - delta);
        if (j < 0) continue;
        const was = stateOf(old, j);
        const is = stateOf(pe, k);
        // Open ifs matter only to an `else` where a statement starts and to
        // an error's message (and an error forgets them): with neither in
        // the old readings from j on, those readings stand, their open ifs
        // as many more or fewer as here.
        if (was === is || ((was ^ is) & 3) === 0 && j > lastReadingOfIfs(m)) {
          join = k;
          oldJoin = j;
          moreIfs = (is >>> 2) - (was >>> 2);
        }
      }
      // The end of the text: every reading after the change is new.
      const last = pe[3 * (count - 1)];
      if (join < 0 && (last < from - base + span || base + last >= bytes.length)) join = count;
      if (join >= 0) break;
      doc.delete();
      if (span >= MAX_SPAN) return null;
      span *= 2;
    }
    const toEnd = join === pe.length / 3;
    const to = toEnd ? m.size : old[3 * oldJoin];
    let p;
    try {
      let goods = 0;
      let errs = 0;
      for (let k = 0; k < join; k++) {
        if (kindOf(pe, k) === 0) goods++;
        else if (kindOf(pe, k) === ENTRY_ERROR) errs++;
      }
      const statements = doc.statements.slice(0, goods);
      const errors = doc.errors.slice(0, errs).map((e) => e.toJSON());
      const tp1 = performance.now();
      // The tokens of the stretch, lexed as a source of its own: it starts
      // and ends where tokens do, but the lexer looks one byte past a token
      // (a digit run that runs into a name is no constant), so it gets that
      // byte too, and its token is left out.
      const partBytes = bytes.subarray(from, to + delta);
      // Readings start at tokens that start characters.
      if (m.maps && (m.maps.floor[from] !== m.maps.ceil[from] || m.maps.floor[to] !== m.maps.ceil[to])) return null;
      const part = minicc.api.parse(bytes.subarray(from, Math.min(bytes.length, to + delta + 1)));
      let tokens;
      try {
        const all = part.tokens;
        tokens = all.filter((t, k) => t.start.offset < partBytes.length || k === all.length - 1);
      } finally {
        part.delete();
      }
      const tp2 = performance.now();
      const textDelta = text.length - m.text.length;
      p = kit.modelOf(text.slice(m.startIndex(from), m.startIndex(to) + textDelta), partBytes, tokens, errors,
        minicc.api.TOKEN_TYPES);
      kit.buildRows(p, statements, from - base);
      p.entries = pe.subarray(0, 3 * join);
      p.timings = { parse: tp1 - tp0, lex: tp2 - tp1, json: 0 };
    } finally {
      doc.delete();
    }
    if (p.typeNames.length !== m.typeNames.length) return null;
    const model = splice(m, p, from, to, delta, {
      base, low, oldJoin: toEnd ? old.length / 3 : oldJoin, moreIfs,
      e0: errorsIn(old, low), e1: toEnd ? m.errors.length : errorsIn(old, oldJoin),
    });
    model.timings = Object.assign({}, p.timings, { model: performance.now() - t0 - p.timings.parse - p.timings.lex });
    return finishModel(model, text, bytes);
  }

  // The model of the new text: old m's records before byte from, then the
  // part's p shifted to from, then m's from byte to on, shifted by delta.
  // The readings: m's before reading low, the part's and m's from reading
  // oldJoin on; e0 and e1 are the counts of m's errors before those two.
  // The part's errors and readings count their offsets from base.
  function splice(m, p, from, to, delta, { base, low, oldJoin, moreIfs, e0, e1 }) {
    // String indices: the part's start, and the shift after it.
    const fromIndex = m.startIndex(from);
    const toIndex = m.startIndex(to);
    const partLength = p.maps ? p.maps.toByte.length - 1 : p.size;
    const indexDelta = fromIndex + partLength - toIndex;
    const size = m.size + delta;
    const maps = size === m.text.length + indexDelta ? null : spliceMaps(m, p, from, to, fromIndex, toIndex, delta,
      indexDelta);
    // The line starts (string indices): m's up to the part, the part's after
    // its first, m's after it.
    const l0 = kit.lastAtMost(m.lines, fromIndex) + 1;
    const l1 = kit.lastAtMost(m.lines, toIndex) + 1;
    const lines = new Int32Array(l0 + p.lines.length - 1 + m.lines.length - l1);
    lines.set(m.lines.subarray(0, l0));
    copyShifted(lines, l0, p.lines, 1, p.lines.length, fromIndex);
    copyShifted(lines, l0 + p.lines.length - 1, m.lines, l1, m.lines.length, indexDelta);
    // The line and column of byte b, both counted in bytes.
    const lineByte = maps ? (k) => maps.toByte[lines[k]] : (k) => lines[k];
    const placeOf = (b) => {
      let lo = 0;
      let hi = lines.length;
      while (lo < hi) {
        const mid = (lo + hi) >>> 1;
        if (lineByte(mid) <= b) lo = mid + 1;
        else hi = mid;
      }
      return { line: lo, column: b - lineByte(lo - 1) + 1 };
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
      size, lines, maps, typeNames: m.typeNames, tokenCount: n, invalid: 0,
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
    // Without maps, string indices are byte offsets.
    if (maps) {
      out.tokenStart = new Int32Array(n);
      out.tokenStop = new Int32Array(n);
      spliced(out.tokenStart, 'tokenStart', fromIndex, indexDelta);
      spliced(out.tokenStop, 'tokenStop', fromIndex, indexDelta);
    } else {
      out.tokenStart = out.tokenOffset;
      out.tokenStop = out.tokenEnd;
    }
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
    const moved = (place, by) => Object.assign({}, place, { offset: place.offset + by }, placeOf(place.offset + by));
    const movedError = (e, by) => Object.assign(moved(e, by), {
      fix: e.fix && e.fix.map((edit) => ({ start: moved(edit.start, by), end: moved(edit.end, by), text: edit.text })),
      related: e.related.map((r) => moved(r, by)),
    });
    out.errors = [...m.errors.slice(0, e0), ...p.errors.map((e) => movedError(e, base)),
      ...m.errors.slice(e1).map((e) => movedError(e, delta))];
    out.errorOffset = Int32Array.from(out.errors, (e) => e.offset);
    out.entries = spliceEntries(m.entries, p.entries, base, delta, low, oldJoin, moreIfs);
    // The tokens and rows that the part made, for what is found of them
    // alone (as the lists' widths are).
    out.edited = { tokens: [t0, t0 + pt], rows: [r0, r0 + p.rowCount] };
    return out;
  }

  // The maps of the new text, where it is not all ASCII: m's before the
  // part (byte from, index fromIndex), the part's moved there, and m's from
  // its end (to, toIndex) on, moved by delta and indexDelta. A text without
  // maps maps each byte to itself.
  function spliceMaps(m, p, from, to, fromIndex, toIndex, delta, indexDelta) {
    const size = m.size + delta;
    const length = m.text.length + indexDelta;
    const out = { floor: new Int32Array(size + 1), ceil: new Int32Array(size + 1), toByte: new Int32Array(length + 1) };
    const copy = (key, model, start, end, at, by) => {
      const a = out[key];
      if (model.maps) copyShifted(a, at, model.maps[key], start, end, by);
      else for (let i = start; i < end; i++) a[at + i - start] = i + by;
    };
    const partBytes = p.size;
    const partLength = p.maps ? p.maps.toByte.length - 1 : p.size;
    for (const key of ['floor', 'ceil']) {
      copy(key, m, 0, from, 0, 0);
      copy(key, p, 0, partBytes, from, fromIndex);
      copy(key, m, to, m.size + 1, from + partBytes, indexDelta);
    }
    copy('toByte', m, 0, fromIndex, 0, 0);
    copy('toByte', p, 0, partLength, fromIndex, from);
    copy('toByte', m, toIndex, m.text.length + 1, fromIndex + partLength, delta);
    return out;
  }

  // The readings m's before low, then the part's moved by from, then m's
  // from oldJoin on moved by delta, with moreIfs open ifs more; each reach
  // the largest up to it.
  function spliceEntries(m, p, from, delta, low, oldJoin, moreIfs) {
    const partEnd = 3 * low + p.length;
    const out = new Int32Array(partEnd + m.length - 3 * oldJoin);
    out.set(m.subarray(0, 3 * low));
    out.set(p, 3 * low);
    out.set(m.subarray(3 * oldJoin), partEnd);
    let reach = low > 0 ? m[3 * low - 2] : 0;
    for (let i = 3 * low; i < partEnd; i += 3) {
      out[i] += from;
      reach = out[i + 1] = Math.max(reach, out[i + 1] + from);
    }
    const ifs = moreIfs << 4;
    for (let i = partEnd; i < out.length; i += 3) {
      out[i] += delta;
      out[i + 1] += delta;
      out[i + 2] += ifs;
      if (out[i + 1] < reach) out[i + 1] = reach;
      else reach = out[i + 1];
    }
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
