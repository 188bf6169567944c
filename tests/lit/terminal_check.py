#!/usr/bin/env python3
"""Checks that a file holds nothing a terminal would act on but line ends.

Usage: terminal_check.py FILE [--allow-sgr]

A terminal acts on the C0 controls (bytes below 0x20), DEL and the C1
controls (U+0080-U+009F, and their bytes 0x80-0x9F where the text is no
UTF-8). Line feeds and tabs are allowed; with --allow-sgr so are the colour
escapes of reports (ESC [ digits and ';' m). Prints "terminal-safe" or the
first control with its offset, and exits 1 then.
"""
import re
import sys

SGR = re.compile(rb"\x1b\[[0-9;]*m")


def main():
    data = open(sys.argv[1], "rb").read()
    if "--allow-sgr" in sys.argv[2:]:
        data = SGR.sub(b"", data)
    text = data.decode("utf-8", errors="surrogateescape")
    for offset, c in enumerate(text):
        code = ord(c)
        if code in (0x09, 0x0A):
            continue
        if code < 0x20 or 0x7F <= code <= 0x9F or 0xDC80 <= code <= 0xDC9F:
            print(f"control {code:#x} at character {offset}")
            return 1
    print("terminal-safe")
    return 0


if __name__ == "__main__":
    sys.exit(main())
