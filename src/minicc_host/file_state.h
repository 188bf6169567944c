// What tells one state of a file from another, for a rewrite that must not
// lose what another process wrote meanwhile: which file it is, its size and
// its times of change. In fixed-width fields, so that every file sees the
// same record whatever its own offset width.
#pragma once

#include <stdint.h>

struct file_state {
    uint64_t device;
    uint64_t inode;
    int64_t size;
    int64_t modified_seconds;
    int64_t modified_nanoseconds;
    int64_t changed_seconds;
    int64_t changed_nanoseconds;
};

// The state of the open file fd, or of the file at path (a link followed);
// false with errno set where it cannot be had.
bool file_state_of_descriptor(int fd, file_state* state);
bool file_state_of_path(const char* path, file_state* state);

bool same_file_state(const file_state* a, const file_state* b);
