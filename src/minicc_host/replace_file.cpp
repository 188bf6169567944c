#include "replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// The temporary file while it exists, for a signal that ends the run then
// (Ctrl-C, a kill): the handler removes it and lets the signal end the run
// as it would have.
static const char* volatile pending_temp;
static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];

static void remove_pending_temp(int signal_number) {
    const char* path = pending_temp;
    if (path) unlink(path);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// While a rewrite runs the handler stands in for each signal's own action,
// which comes back after; a signal the run ignores (as under nohup) stays
// ignored.
static void guard_signals(struct sigaction* saved) {
    struct sigaction action = {};
    action.sa_handler = remove_pending_temp;
    sigfillset(&action.sa_mask);
    for (int i = 0; i < ending_signal_count; i++) {
        sigaction(ending_signals[i], nullptr, &saved[i]);
        if (saved[i].sa_handler != SIG_IGN) sigaction(ending_signals[i], &action, nullptr);
    }
}

static void unguard_signals(const struct sigaction* saved) {
    for (int i = 0; i < ending_signal_count; i++) sigaction(ending_signals[i], &saved[i], nullptr);
}

// The signals held back while the temporary file comes into being and its
// name into pending_temp, so that the handler sees exactly the file that
// exists.
static int make_temp(char* temp_path) {
    sigset_t ending, saved;
    sigemptyset(&ending);
    for (int i = 0; i < ending_signal_count; i++) sigaddset(&ending, ending_signals[i]);
    sigprocmask(SIG_BLOCK, &ending, &saved);
    int fd = mkstemp(temp_path);
    if (fd >= 0) pending_temp = temp_path;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    return fd;
}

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
    pending_temp = nullptr;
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
    struct sigaction saved[ending_signal_count];
    guard_signals(saved);
    int fd = make_temp(temp_path);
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
        pending_temp = nullptr;
        sync_directory(temp_path, dir_length);
    }
    unguard_signals(saved);
    free(temp_path);
    free(target);
    return ok;
}
