// The client's side of the server's framing, for bench/lsp.mjs: chunks in,
// whole messages out. The chunks of a message are kept apart and joined
// once it is whole, so that a large answer (megabytes of semantic tokens)
// that comes in many chunks is copied once, not once per chunk.

// Each message's body as a Buffer, with the times its first and its last
// bytes came in (process.hrtime.bigint()), before anything parses it.
export function frameBodies(onBody) {
  let head = Buffer.alloc(0); // the joined bytes not yet taken
  const parts = [];           // chunks after head, not yet joined
  let partsLength = 0;
  let bodyStart = -1;         // in head, once the next message's header is read
  let bodyEnd = -1;
  let firstAt = null;         // of the next message's first byte
  return (chunk) => {
    firstAt ??= process.hrtime.bigint();
    parts.push(chunk);
    partsLength += chunk.length;
    if (bodyEnd >= 0 && head.length + partsLength < bodyEnd) return;
    const receivedAt = process.hrtime.bigint();
    head = parts.length === 1 && head.length === 0 ? parts[0] : Buffer.concat([head, ...parts]);
    parts.length = 0;
    partsLength = 0;
    for (;;) {
      if (bodyEnd < 0) {
        const headerEnd = head.indexOf('\r\n\r\n');
        if (headerEnd < 0) return;
        const length = Number(/Content-Length: (\d+)/i.exec(head.subarray(0, headerEnd).toString())[1]);
        bodyStart = headerEnd + 4;
        bodyEnd = bodyStart + length;
      }
      if (head.length < bodyEnd) return;
      const body = head.subarray(bodyStart, bodyEnd);
      head = head.subarray(bodyEnd);
      bodyStart = -1;
      bodyEnd = -1;
      onBody(body, receivedAt, firstAt);
      // A message after it in the same chunk came with that chunk.
      firstAt = head.length > 0 ? receivedAt : null;
    }
  };
}

// Each message parsed.
export function frameReader(onMessage) {
  return frameBodies((body) => onMessage(JSON.parse(body.toString())));
}
