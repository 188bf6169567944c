// Loading a whole source file into memory for the command-line drivers.
#pragma once

#include <stdint.h>

// Returns the file's size and stores in *buf a new buffer of exactly that many
// bytes holding the file; the caller owns it. On failure writes one message
// to standard error and returns -1. Files larger than the largest int are
// refused before anything is allocated; a directory that reports such an end
// is refused as a directory.
int read_file(const char* filename, uint8_t** buf);

// The same steps for a command that names the file its own way: every
// message names it as name (the file name made safe to show, say), and a
// file that cannot be opened is "PROGRAM: error: cannot open 'NAME': CAUSE";
// with read_empty_to_end, a file whose size reads as 0 but which has bytes
// (as /proc's files do) is read on to its end after the size line, as
// standard input is.
int read_file_named(const char* filename, const char* name, const char* program,
                    bool read_empty_to_end, uint8_t** buf);
