// Where the parts of a tree stand in the source. The tree keeps only its
// constants' tokens; every statement ends with a constant, and the tokens
// that a statement has besides (`if`, `(`, `)`, `else`) stand where the
// grammar puts them, so one or two tokens lexed from a known place find the
// rest.
#pragma once

#include <stdint.h>

#include "ast.h"

// The offset just after the statement's last token.
int statement_end(const uint8_t* buf, const statement* statement);

// The offset of an if statement's then-branch, which follows the `)` after
// its condition.
int then_start(const uint8_t* buf, int size, const statement_if_else* if_else);

// The offset of an if statement's `else` (-1 without one), and of the branch
// after it.
struct else_place {
    int else_offset;
    int branch_start;
};
else_place else_place_of(const uint8_t* buf, int size, const statement_if_else* if_else);

// True if the statement's last if has no else, so that an else could
// continue it.
bool ends_open_if(const statement* statement);
