// Loading a stream whose size cannot be known beforehand: standard input for
// a FILE of "-" (a pipe has no size to seek to), or a file whose size reads
// as 0 though it has bytes (/proc's files). The bytes are read until the end
// as they come.
#pragma once

#include <stdint.h>
#include <stdio.h>

// As read_file: the size line "read_file: <stdin> size N" on standard error,
// then the size; -1 after one message on standard error. More than the
// largest int is refused.
int read_stdin(uint8_t** buf);

// Reads stream from where it stands to its end into a new buffer, stored in
// *buf, and returns the count of bytes; -1 after one message on standard
// error, which names the source as name, or as read_name for a failed read
// ("read(READ_NAME): ..."). The buffer starts at capacity bytes (a stream's
// size where it is known, which is then read in one block) and doubles.
// Writes no size line; more than the largest int is refused.
int read_to_end(FILE* stream, const char* name, const char* read_name, size_t capacity,
                uint8_t** buf);
