// Loading a whole source for minicc-format: read to its end, as a pipe or a
// file of /proc (which says it is empty and is not) needs, with the messages
// of read_file and read_stdin but no size line.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "file_state.h"

// path null: standard input. The messages name the file shown_path: the
// path as a terminal may show it, its controls escaped. On success *buf is a
// new buffer of *size bytes from malloc, the caller's to free, and *state
// the file's state as it was opened, before anything was read (all zero if
// it could not be had, as for standard input). Returns false after one
// message on standard error; more than the largest int is refused.
bool read_source(const char* path, const char* shown_path, uint8_t** buf, size_t* size,
                 file_state* state);
