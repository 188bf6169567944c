// Types of the minicc package (index.js).

/** A place in the source: line and column from 1, counted in bytes (a tab or
 * a CR counts one), and the byte offset from 0. */
export interface Point {
  line: number;
  column: number;
  offset: number;
}

/** A `return` or an `if` of a tree. */
export interface Statement {
  readonly kind: 'return' | 'if';
  /** As the command's JSON names it. */
  readonly type: 'STATEMENT_RETURN' | 'STATEMENT_IF_ELSE';
  /** Its first token. */
  readonly start: Point;
  /** Just after its last token. */
  readonly end: Point;
  /** The constant: a return's value, an if's condition. */
  readonly constant: string;
  readonly constantStart: Point;
  readonly constantEnd: number;
  /** The enclosing statement, or null at the top. */
  readonly parent: Statement | null;
  /** An if's then-branch; null for a return. */
  readonly then: Statement | null;
  /** An if's else-branch, or null. */
  readonly else: Statement | null;
  /** The offset of an if's `else`, or null. */
  readonly elseOffset: number | null;
  /** Every statement below this one, in file order. */
  descendants(): IterableIterator<Statement>;
  /** The statement as the command's JSON writes it. */
  toJSON(): object;
}

/** One edit of a fix: the bytes [start, end) become text. */
export interface Edit {
  start: Point;
  end: Point;
  text: string;
}

/** Another place an error concerns (the '(' a missing ')' would match). */
export interface Related {
  place: Point;
  message: string;
}

/** A syntax error or a limit, as the command's JSON reports it: a value,
 * never thrown by parse. */
export interface ParseError {
  kind: 'expected_statement' | 'expected_token' | 'nesting' | 'tree_store';
  place: Point;
  /** The offset just after the token found at place. */
  foundEnd: number;
  /** "statement", a token type's name, or null for a limit. */
  expected: string | null;
  /** The found token's type. */
  found: string;
  message: string;
  note: string | null;
  /** The edits that mend the error, or null where no fix is sure. */
  fix: readonly Edit[] | null;
  related: readonly Related[];
}

export interface Token {
  /** TOKEN_INVALID ... TOKEN_SEMICOLON, TOKEN_EOF last. */
  type: string;
  /** Its bytes, one code point a byte (as the command's --tokens --json). */
  text: string;
  start: Point;
  end: Point;
}

/** One step of the reading, as `minicc-parse --trace -k` shows it. */
export interface Step {
  kind: 'enter' | 'look' | 'take' | 'else' | 'no-else' | 'leave' | 'error' | 'skip' | 'resume' | 'limit' | 'close-if';
  /** Statements open around the step. */
  depth: number;
  tokenType: string;
  /** The token's place; a leave's: its statement's end. */
  place: Point;
  tokenEnd: number;
  /** else, no-else: the if's start; leave: the statement's start; else null. */
  other: Point | null;
  /** The token's span; a leave's: its statement's. */
  start: Point;
  end: Point;
  /** leave: the statement's type. */
  statementType: 'STATEMENT_RETURN' | 'STATEMENT_IF_ELSE' | null;
  /** resume: the rule the reading goes on by. */
  rule: 'statement' | 'line' | 'comment' | 'nesting' | 'after' | 'end' | null;
  /** error, limit: the index of the error in Document.errors. */
  error: number | null;
}

/** The statements and errors of one source; tokens and steps on first use.
 * It holds memory in the module until delete(); any use after that throws. */
export class Document {
  private constructor();
  /** The source's bytes (a string's UTF-8). */
  readonly source: Uint8Array;
  /** The top-level statements, in file order. */
  readonly statements: readonly Statement[];
  readonly errors: readonly ParseError[];
  readonly tokens: readonly Token[];
  readonly steps: readonly Step[];
  readonly deleted: boolean;
  /** Every statement, in file order, each before the ones below it. */
  nodes(): IterableIterator<Statement>;
  /** Equal to the document of `minicc-parse --json -k --max-errors=0 -`. */
  toJSON(): object;
  /** Frees the document; a second call does nothing. */
  delete(): void;
}

/** Thrown by format for a source with errors; carries every one. */
export class SyntaxErrors extends Error {
  private constructor();
  readonly errors: readonly ParseError[];
}

/** Loads the module; call and await it once before anything else. */
export function init(): Promise<void>;
/** Every statement and every error of source: never throws for what the
 * source holds. TypeError for anything but a string or a Uint8Array,
 * RangeError above MAX_SOURCE_BYTES. */
export function parse(source: string | Uint8Array): Document;
/** The source laid out as minicc-format does; throws SyntaxErrors for a
 * source with errors. Returns the kind it is given. */
export function format(source: string): string;
export function format(source: Uint8Array): Uint8Array;
export function format(source: string | Uint8Array): string | Uint8Array;
/** The source with every sure fix applied (no layout); errors no fix mends
 * stay. Returns the kind it is given. */
export function fix(source: string): string;
export function fix(source: Uint8Array): Uint8Array;
export function fix(source: string | Uint8Array): string | Uint8Array;
/** parse(source).steps, the document freed. */
export function steps(source: string | Uint8Array): readonly Step[];
export const MAX_SOURCE_BYTES: number;
