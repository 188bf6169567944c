// The model of one analysis as the page reads it: the analysis (analysis.js)
// with the text and bytes it was made from, the maps between byte offsets
// and string indices, and the look-ups the panes share.
'use strict';

const { lastAtMost, lineStarts, ROLES, ROW_STATEMENT, ROW_EXPRESSION } = createAnalysis();
const STATEMENT_TYPES = ['STATEMENT_RETURN', 'STATEMENT_IF_ELSE'];

function finishModel(m, text, bytes) {
  m.text = text;
  m.bytes = bytes;
  // The error reported at each byte offset (one at most: the reading
  // always moves past the token of an error).
  m.errorAt = new Map(m.errors.map((e, k) => [e.offset, k]));
  if (m.maps) {
    const { floor, ceil, toByte } = m.maps;
    m.startIndex = (b) => floor[b];
    m.endIndex = (b) => ceil[b];
    m.indexOf = (i) => toByte[i];
  } else {
    m.startIndex = m.endIndex = m.indexOf = (x) => x;
  }
  return m;
}

const typeOf = (m, i) => m.typeNames[m.tokenType[i]];

// The index of the token at byte offset b, or -1.
function tokenAt(m, b) {
  const i = lastAtMost(m.tokenOffset, b);
  return i >= 0 && m.tokenOffset[i] === b ? i : -1;
}

// The tree row most inside that holds byte offset b, or -1: rows come in
// document order, so it is the last of its statement's rows to hold b.
function rowAt(m, b) {
  const t = lastAtMost(m.statementStart, b);
  if (t < 0) return -1;
  const first = m.topRows[t];
  if (b >= m.rowEnd[first]) return -1;
  const last = t + 1 < m.topRows.length ? m.topRows[t + 1] : m.rowCount;
  let found = first;
  for (let r = first + 1; r < last; r++) if (m.rowStart[r] <= b && b < m.rowEnd[r]) found = r;
  return found;
}
