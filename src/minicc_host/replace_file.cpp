#include "replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Writes all of text[0, length) to fd, going on after short writes.
static bool write_all(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n;
        length -= (size_t)n;
    }
    return true;
}

static bool rewrite_failed(const char* path, const char* step, const char* temp_path) {
    int saved = errno;
    if (temp_path) unlink(temp_path);
    fprintf(stderr, "minicc-format: cannot rewrite '%s': %s: %s\n", path, step, strerror(saved));
    return false;
}

// The new file takes the old one's mode bits, and its owner and group where
// the user may give them (root may; anyone may keep their own group); where
// not, it stays the user's, as any new file. The owner first, since a change
// of owner clears the set-id bits.
static bool take_owner_and_mode(int fd, const struct stat* status) {
    if (fchown(fd, status->st_uid, status->st_gid) != 0) {
        // Not allowed: the user's, as said.
    }
    return fchmod(fd, status->st_mode & 07777) == 0;
}

// The rename reaches the disk with the directory's entry: after it the new
// text stands in any case, so a failure here changes nothing and is not
// reported.
static void sync_directory(char* path, size_t dir_length) {
    char saved = path[dir_length];
    path[dir_length] = '\0';
    int fd = open(path, O_RDONLY | O_DIRECTORY);
    path[dir_length] = saved;
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

bool replace_file(const char* path, const char* text, size_t length) {
    char* target = realpath(path, nullptr);
    if (!target) return rewrite_failed(path, "realpath", nullptr);
    struct stat status;
    if (stat(target, &status) != 0) {
        free(target);
        return rewrite_failed(path, "stat", nullptr);
    }
    if (!S_ISREG(status.st_mode)) {
        free(target);
        errno = EINVAL;
        return rewrite_failed(path, "not a regular file", nullptr);
    }
    // The rename needs only the directory: a file the user may not write
    // would be replaced all the same, so it is refused as an editor would.
    if (access(target, W_OK) != 0) {
        free(target);
        return rewrite_failed(path, "access", nullptr);
    }
    // "DIR/.NAME.XXXXXX": hidden, and on the target's file system, so that
    // the rename is atomic.
    const char* base = strrchr(target, '/') + 1;  // realpath's result is absolute
    size_t dir_length = (size_t)(base - target);
    size_t temp_size = strlen(target) + 10;
    char* temp_path = (char*)malloc(temp_size);
    if (!temp_path) {
        free(target);
        return rewrite_failed(path, "malloc", nullptr);
    }
    snprintf(temp_path, temp_size, "%.*s.%s.XXXXXX", (int)dir_length, target, base);

    bool ok = false;
    int fd = mkstemp(temp_path);
    if (fd < 0) {
        rewrite_failed(path, "mkstemp", nullptr);
    } else if (!write_all(fd, text, length)) {
        rewrite_failed(path, "write", temp_path);
        close(fd);
    } else if (!take_owner_and_mode(fd, &status)) {
        rewrite_failed(path, "fchmod", temp_path);
        close(fd);
    } else if (fsync(fd) != 0) {
        rewrite_failed(path, "fsync", temp_path);
        close(fd);
    } else if (close(fd) != 0) {
        rewrite_failed(path, "close", temp_path);
    } else if (rename(temp_path, target) != 0) {
        rewrite_failed(path, "rename", temp_path);
    } else {
        ok = true;
        sync_directory(temp_path, dir_length);
    }
    free(temp_path);
    free(target);
    return ok;
}
