// Seeded random sources for the module tests: statements of the grammar with
// random blanks and line ends, then now and then a token dropped or a random
// byte (NUL and 0x80 up included) put in, so that errors land anywhere.

// mulberry32: a small, fast generator; the same seed gives the same programs.
export function rng(seed) {
  let a = seed >>> 0;
  return function next(n) {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (((t ^ (t >>> 14)) >>> 0) / 4294967296) * n | 0;
  };
}

const blanks = [' ', ' ', '  ', '\n', '\t', '\r\n', ''];
const others = ['int', 'void', 'x', '_y1', '{', '}', ';', 'ifx', 'return0', '09a'];

function constant(next) {
  let s = '';
  for (let i = 1 + next(4); i > 0; i--) s += String(next(10));
  return s;
}

function statement(next, depth, out) {
  if (depth > 4 || next(3) === 0) {
    out.push('return', constant(next));
    return;
  }
  out.push('if', '(', constant(next), ')');
  statement(next, depth + 1, out);
  if (next(2) === 0) {
    out.push('else');
    statement(next, depth + 1, out);
  }
}

// statements: how many at most; damage: how many tokens at most are dropped
// or put in (each may make an error of its own).
export function randomProgram(next, { statements = 5, damage = 2 } = {}) {
  const tokens = [];
  for (let i = next(statements + 1); i > 0; i--) statement(next, 0, tokens);
  for (let i = next(damage + 1); i > 0 && tokens.length > 0; i--) {
    const at = next(tokens.length);
    switch (next(3)) {
      case 0: tokens.splice(at, 1); break;
      case 1: tokens.splice(at, 0, others[next(others.length)]); break;
      default: tokens.splice(at, 0, String.fromCharCode(next(256))); break;
    }
  }
  let text = '';
  for (const token of tokens) text += blanks[next(blanks.length)] + token;
  if (next(2) === 0) text += '\n';
  return Buffer.from(text, 'latin1');
}

// A longer program with damage in several places, for the reading that goes
// on after each error.
export function brokenProgram(next) {
  return randomProgram(next, { statements: 12, damage: 2 + next(6) });
}
