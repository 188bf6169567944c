// 64-bit file offsets, as the readers use: a size beyond 2 GiB is seen on
// the 32-bit build too.
#define _FILE_OFFSET_BITS 64

#include "file_state.h"

#include <sys/stat.h>

// Both lookups fill the record here, so a state taken from a descriptor compares field by field
// with one taken later from a path.
static void take_state(const struct stat* status, file_state* state) {
    state->device = (uint64_t)status->st_dev;
    state->inode = (uint64_t)status->st_ino;
    state->size = (int64_t)status->st_size;
    state->modified_seconds = (int64_t)status->st_mtim.tv_sec;
    state->modified_nanoseconds = (int64_t)status->st_mtim.tv_nsec;
    // The change time also moves when a writer sets the modification time back, which the fields
    // above would miss.
    state->changed_seconds = (int64_t)status->st_ctim.tv_sec;
    state->changed_nanoseconds = (int64_t)status->st_ctim.tv_nsec;
}

bool file_state_of_descriptor(int fd, file_state* state) {
    struct stat status;
    // On failure state is left unwritten.
    if (fstat(fd, &status) != 0) return false;
    take_state(&status, state);
    return true;
}

bool file_state_of_path(const char* path, file_state* state) {
    struct stat status;
    if (stat(path, &status) != 0) return false;
    take_state(&status, state);
    return true;
}

// Device and inode together name the file, so another file renamed onto the path differs even with
// equal size and modification time.
bool same_file_state(const file_state* a, const file_state* b) {
    return a->device == b->device && a->inode == b->inode && a->size == b->size &&
           a->modified_seconds == b->modified_seconds &&
           a->modified_nanoseconds == b->modified_nanoseconds &&
           a->changed_seconds == b->changed_seconds &&
           a->changed_nanoseconds == b->changed_nanoseconds;
}
