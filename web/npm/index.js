// minicc's statements, syntax errors, tokens and steps of a source, from
// the WebAssembly module: `await init()` once, then parse, format and fix.
import createMinicc from './minicc_module.js';

let module = null;
let loading = null;

// Loads the module; later calls return the same promise.
export function init() {
  if (loading === null) {
    // The module writes nothing of its own: its messages are in what the
    // calls return or throw.
    loading = createMinicc({ print() {}, printErr() {} }).then((m) => {
      module = m;
    }, (e) => {
      loading = null;
      throw e;
    });
  }
  return loading;
}

function api() {
  if (module === null) throw new Error('minicc: call and await init() first');
  return module.api;
}

export function parse(source) { return api().parse(source); }
export function format(source) { return api().format(source); }
export function fix(source) { return api().fix(source); }

// The steps of the reading of source, as parse(source).steps, without
// keeping the document.
export function steps(source) { return api().steps(source); }

// For instanceof: the classes of the module's values (the module makes
// them as it loads).
export class SyntaxErrors extends Error {
  static [Symbol.hasInstance](value) {
    return module !== null && value instanceof module.api.SyntaxErrors;
  }
}
export class Document {
  static [Symbol.hasInstance](value) {
    return module !== null && value instanceof module.api.Document;
  }
}

// The largest source parse, format and fix take, in bytes; a larger one is
// a RangeError.
export const MAX_SOURCE_BYTES = 0x7fffffff;
