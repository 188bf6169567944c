// Appended to the module (--post-js): lex(bytes) and parse(bytes) return the
// JSON text of `minicc-parse --tokens --json -` and of
// `minicc-parse --json -k --max-errors=0 -` (every error, the trees of all
// good statements) for a Uint8Array of source bytes (a string is taken as its
// UTF-8 bytes). format(bytes) and fixAll(bytes) return the source laid out
// and with every fix applied, as minicc-format does; steps(bytes) the steps
// of the reading as an Int32Array of STEP_WORDS words a step (the fields of
// struct minicc_step, document.h).
(function () {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder('utf-8');

  // The UTF-8 text at ptr in the C heap: length bytes, or up to its NUL.
  function text_at(ptr, length) {
    const heap = HEAPU8;  // read after the call: the heap may have grown
    const end = length === undefined ? heap.indexOf(0, ptr) : ptr + length;
    return decoder.decode(heap.subarray(ptr, end));
  }

  function source_bytes(bytes) {
    if (typeof bytes === 'string') bytes = encoder.encode(bytes);
    if (!(bytes instanceof Uint8Array)) throw new TypeError('minicc: the source must be a Uint8Array');
    return bytes;
  }

  // Calls entry(buf, size) on a copy of bytes in the C heap, and read(result)
  // before the module gives back what the call kept.
  function call(entry, bytes, read) {
    bytes = source_bytes(bytes);
    const buf = Module['_malloc'](Math.max(bytes.length, 1));
    if (buf === 0) throw new Error('minicc: out of memory for a source of ' + bytes.length + ' bytes');
    try {
      HEAPU8.set(bytes, buf);
      const result = entry(buf, bytes.length);
      if (result === 0) {
        const fault = text_at(Module['_minicc_web_fault']());
        throw new Error('minicc: ' + (fault || 'out of memory writing the document'));
      }
      return read(result);
    } finally {
      Module['_free'](buf);
      Module['_minicc_web_release']();
    }
  }

  // For the documents of document.js, which read their own results.
  Module['callWithSource'] = call;

  function run(entry, bytes) {
    return call(entry, bytes, (doc) => text_at(doc, Module['_minicc_web_length']()));
  }

  // A format's or a fix's text, and its bytes as they are, with its status
  // and count.
  function edited(entry, statuses, bytes) {
    return call(entry, bytes, (ptr) => {
      const length = Module['_minicc_web_length']();
      return {
        status: statuses[Module['_minicc_web_status']()],
        text: text_at(ptr, length),
        bytes: HEAPU8.slice(ptr, ptr + length),
        count: Module['_minicc_web_count'](),
      };
    });
  }

  const STEP_WORDS = 13;
  Module['STEP_WORDS'] = STEP_WORDS;
  // {status: 'done', text} or {status: 'errors', text: the first error's
  // message, count: the errors}.
  Module['format'] = function (bytes) { return edited(Module['_minicc_web_format'], ['done', 'errors'], bytes); };
  // {status: 'done' or 'errors-left', text, count: the edits applied}.
  Module['fixAll'] = function (bytes) { return edited(Module['_minicc_web_fix'], ['done', 'errors-left'], bytes); };
  Module['steps'] = function (bytes) {
    return call(Module['_minicc_web_steps'], bytes, (ptr) =>
      HEAP32.slice(ptr >> 2, (ptr >> 2) + STEP_WORDS * Module['_minicc_web_length']()));
  };
  Module['lex'] = function (bytes) { return run(Module['_minicc_web_tokens'], bytes); };
  Module['parse'] = function (bytes) { return run(Module['_minicc_web_parse'], bytes); };
  // For the tests: bytes of the C heap in use, and a run that ends in a
  // fault inside minicc (it throws as such a fault would).
  Module['heapInUse'] = function () { return Module['_minicc_web_heap_in_use'](); };
  Module['faultForTests'] = function () { return run(Module['_minicc_web_fault_for_tests'], new Uint8Array(0)); };
})();
