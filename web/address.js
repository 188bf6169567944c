// The address's fragment: #src= and the percent-encoded UTF-8 source, kept
// up to date with the text shown, and read when it changes.
'use strict';

function createAddress(onSource) {
  const SHARE_LIMIT = 200000;  // the longest source kept in the address
  const encoder = new TextEncoder();
  let written = null;  // the fragment this page wrote last

  function encodeSource(text) {
    // A lone surrogate has no UTF-8 form; it is written as U+FFFD.
    return encodeURIComponent(text.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd'));
  }

  // Percent escapes to bytes, then UTF-8 to text; bytes that are not UTF-8
  // become U+FFFD rather than failing.
  function decodeSource(encoded) {
    const bytes = [];
    for (let i = 0; i < encoded.length; i++) {
      const c = encoded[i];
      if (c === '%' && /^[0-9a-fA-F]{2}$/.test(encoded.substr(i + 1, 2))) {
        bytes.push(parseInt(encoded.substr(i + 1, 2), 16));
        i += 2;
      } else {
        for (const b of encoder.encode(c)) bytes.push(b);
      }
    }
    return new TextDecoder('utf-8').decode(Uint8Array.from(bytes));
  }

  // The source the address holds, or null.
  function source() {
    const hash = location.hash;
    return hash.startsWith('#src=') ? decodeSource(hash.slice(5)) : null;
  }

  function write(text) {
    const hash = text.length <= SHARE_LIMIT ? '#src=' + encodeSource(text) : '';
    if (hash === written) return;
    written = hash;
    try {
      history.replaceState(null, '', hash || location.pathname + location.search);
    } catch (e) {
      // Some browsers refuse history changes on file://; the link is then
      // not kept up to date, which loses nothing else.
    }
  }

  window.addEventListener('hashchange', () => {
    if (location.hash === written) return;
    const text = source();
    if (text !== null) onSource(text);
  });

  return { source, write };
}
