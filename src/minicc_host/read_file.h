// Loading a whole source file into memory for the command-line drivers.
#pragma once

#include <stdint.h>

// Returns the file's size and stores in *buf a new buffer of exactly that many
// bytes holding the file; the caller owns it. On failure writes one message
// to standard error and returns -1. Files larger than the largest int are
// refused before anything is allocated; a directory that reports such an end
// is refused as a directory.
int read_file(const char* filename, uint8_t** buf);
