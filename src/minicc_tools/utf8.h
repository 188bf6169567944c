// UTF-8 in source bytes, which the lexer treats as bytes: the tools show a
// whole character where its bytes stand together (in reports, messages, the
// page and the language server).
#pragma once

#include <stdint.h>

// The length (2 to 4) of the well-formed UTF-8 encoding of one character
// that starts at p and ends at or before end, storing the character in
// *code_point; 0 if there is none (ASCII, a stray or truncated sequence, an
// overlong form, a surrogate, or a value above U+10FFFF).
int utf8_sequence(const uint8_t* p, const uint8_t* end, uint32_t* code_point);
