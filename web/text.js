// Text as the page's panes show it: HTML escaping, and a token's text quoted
// and escaped as the --tokens listing writes it.
'use strict';

const TOKEN_TEXT_SHOWN = 200;  // bytes of a token's text in the panes

function escapeHtml(s) {
  return s.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

// How each byte of a token's text is written: bytes outside 0x20-0x7e as
// \xHH, the quote and the backslash escaped. Both the text and its length
// come from this one table.
const BYTE_SHOWN = Array.from({ length: 256 }, (_, c) => {
  if (c === 0x5c || c === 0x27) return '\\' + String.fromCharCode(c);
  if (c < 0x20 || c > 0x7e) return '\\x' + c.toString(16).padStart(2, '0');
  return String.fromCharCode(c);
});

// The bytes of token i that the panes show: a long token is cut short, at
// limit bytes.
const shownEnd = (m, i, limit) => Math.min(m.tokenEnd[i], m.tokenOffset[i] + limit);

// Token i's text for the panes, quoted and escaped, as HTML.
function tokenShown(m, i, limit = TOKEN_TEXT_SHOWN) {
  const end = shownEnd(m, i, limit);
  let s = "'";
  for (let b = m.tokenOffset[i]; b < end; b++) s += BYTE_SHOWN[m.bytes[b]];
  return escapeHtml(s + "'") + (end < m.tokenEnd[i] ? '\u2026' : '');
}

// The length in characters of tokenShown(m, i) as the panes show it,
// without making the string: this runs for every token of every update.
function tokenShownLength(m, i) {
  const end = shownEnd(m, i, TOKEN_TEXT_SHOWN);
  let n = 2 + (end < m.tokenEnd[i] ? 1 : 0);
  for (let b = m.tokenOffset[i]; b < end; b++) n += BYTE_SHOWN[m.bytes[b]].length;
  return n;
}
