// Small unlocked writes for the writers of minicc-parse, which put out many
// short pieces: fprintf would parse a format for each.
#pragma once

#include <stdint.h>
#include <stdio.h>

void write_text(FILE* out, const char* text);
void write_decimal(FILE* out, uint32_t n);
