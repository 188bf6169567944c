// Loading the whole of standard input, for a FILE of "-": a pipe has no size
// to seek to, so the bytes are read until the end as they come.
#pragma once

#include <stdint.h>

// As read_file: the size line "read_file: <stdin> size N" on standard error,
// then the size; -1 after one message on standard error. More than the
// largest int is refused.
int read_stdin(uint8_t** buf);
