// What a tree tells of its places by itself, for tests to hold the
// reading's records against. The tree keeps only its constants' tokens, and
// every statement ends with a constant.
#pragma once

#include <stdint.h>

#include "ast.h"

// The offset just after the statement's last token.
int statement_end(const uint8_t* buf, const statement* statement);

// True if the statement's last if has no else, so that an else could
// continue it.
bool ends_open_if(const statement* statement);
