// Appended to the module (--post-js): lex(bytes) and parse(bytes) return the
// JSON text of `minicc-parse --tokens --json -` and of
// `minicc-parse --json -k --max-errors=0 -` (every error, the trees of all
// good statements) for a Uint8Array of source bytes (a string is taken as its
// UTF-8 bytes).
(function () {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder('utf-8');

  // The UTF-8 text at ptr in the C heap: length bytes, or up to its NUL.
  function text_at(ptr, length) {
    const heap = HEAPU8;  // read after the call: the heap may have grown
    const end = length === undefined ? heap.indexOf(0, ptr) : ptr + length;
    return decoder.decode(heap.subarray(ptr, end));
  }

  function run(entry, bytes) {
    if (typeof bytes === 'string') bytes = encoder.encode(bytes);
    if (!(bytes instanceof Uint8Array)) throw new TypeError('minicc: the source must be a Uint8Array');
    const buf = Module['_malloc'](Math.max(bytes.length, 1));
    if (buf === 0) throw new Error('minicc: out of memory for a source of ' + bytes.length + ' bytes');
    try {
      HEAPU8.set(bytes, buf);
      const doc = entry(buf, bytes.length);
      if (doc === 0) {
        const fault = text_at(Module['_minicc_web_fault']());
        throw new Error('minicc: ' + (fault || 'out of memory writing the document'));
      }
      return text_at(doc, Module['_minicc_web_length']());
    } finally {
      Module['_free'](buf);
      Module['_minicc_web_release']();
    }
  }

  Module['lex'] = function (bytes) { return run(Module['_minicc_web_tokens'], bytes); };
  Module['parse'] = function (bytes) { return run(Module['_minicc_web_parse'], bytes); };
  // For the tests: bytes of the C heap in use, and a run that ends in a
  // fault inside minicc (it throws as such a fault would).
  Module['heapInUse'] = function () { return Module['_minicc_web_heap_in_use'](); };
  Module['faultForTests'] = function () { return run(Module['_minicc_web_fault_for_tests'], new Uint8Array(0)); };
})();
