#!/usr/bin/env python3
"""Writes a source whose second statement is a full if/else tree of DEPTH
levels, too large for the tree store, with its first COUNT returns made
`if (1) return 1`: each one more moves the request that the store cannot
grant to another record of the library's (a statement, an if, an expression,
a return).

Usage: tree_store_crossing.py DEPTH COUNT > FILE
"""
import sys


def main():
    depth, count = int(sys.argv[1]), int(sys.argv[2])
    grown = 0

    def full(d):
        nonlocal grown
        if d == 0:
            if grown < count:
                grown += 1
                return "if (1) return 1"
            return "return 1"
        return "if (1) " + full(d - 1) + " else " + full(d - 1)

    print("return 0\n" + full(depth) + "\nreturn 2")


if __name__ == "__main__":
    main()
