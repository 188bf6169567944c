// O_TMPFILE and linkat's AT_EMPTY_PATH.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "text_escape.h"

// The temporary file while it has a name, for a signal that ends the run
// then (Ctrl-C, a kill): the handler removes it and lets the signal end the
// run as it would have. An unnamed one needs no handler: the system drops it
// with the process, even after SIGKILL.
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

static void block_ending_signals(sigset_t* saved) {
    sigset_t ending;
    sigemptyset(&ending);
    for (int i = 0; i < ending_signal_count; i++) sigaddset(&ending, ending_signals[i]);
    sigprocmask(SIG_BLOCK, &ending, saved);
}

// The signals held back while the temporary file comes into being and its
// name into pending_temp, so that the handler sees exactly the file that
// exists.
static int make_temp(char* temp_path) {
    sigset_t saved;
    block_ending_signals(&saved);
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

// A file name may hold any byte but NUL: it is shown with its controls
// escaped, as the load errors show it.
static void write_path(const char* path) {
    write_shown(stderr, (const uint8_t*)path, (const uint8_t*)path + strlen(path));
}

static bool rewrite_failed(const char* path, const char* step, const char* temp_path) {
    int saved = errno;
    if (temp_path) unlink(temp_path);
    pending_temp = nullptr;
    fputs("minicc-format: cannot rewrite '", stderr);
    write_path(path);
    fprintf(stderr, "': %s: %s\n", step, strerror(saved));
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

// The new text in fd, with the old file's owner and mode, on the disk:
// null, or the step that failed with errno set.
static const char* fill_temp(int fd, const char* text, size_t length, const struct stat* status) {
    if (!write_all(fd, text, length)) return "write";
    if (!take_owner_and_mode(fd, status)) return "fchmod";
    if (fsync(fd) != 0) return "fsync";
    return nullptr;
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

// The errors of a system or file system that cannot make an unnamed file:
// the named temporary file does the same work there.
static bool no_unnamed_files(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Replaces the six X at the end of temp_path with letters and digits.
static void fill_name(char* temp_path) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint8_t bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != (ssize_t)sizeof bytes) {
        // No randomness to be had: a clock's nanoseconds, the process and a
        // count still differ from one try to the next.
        static uint32_t count;
        struct timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t mix = (uint64_t)now.tv_nsec * 2654435761u ^ (uint64_t)getpid() << 20 ^ ++count;
        for (uint8_t& byte : bytes) byte = (uint8_t)(mix >>= 7);
    }
    char* x = temp_path + strlen(temp_path) - sizeof bytes;
    for (size_t i = 0; i < sizeof bytes; i++) x[i] = letters[bytes[i] % (sizeof letters - 1)];
}

static int link_once(int fd, const char* temp_path) {
    char fd_path[32];
    snprintf(fd_path, sizeof fd_path, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, fd_path, AT_FDCWD, temp_path, AT_SYMLINK_FOLLOW) == 0) return 0;
    // No /proc: AT_EMPTY_PATH links the descriptor itself where the user may
    // (it takes CAP_DAC_READ_SEARCH).
    if (errno != ENOENT) return -1;
    return linkat(fd, "", AT_FDCWD, temp_path, AT_EMPTY_PATH);
}

// Gives the unnamed file in fd the name temp_path (its X filled in), with
// the signals held back as for make_temp. false with errno set otherwise.
static bool name_unnamed(int fd, char* temp_path) {
    size_t x = strlen(temp_path) - 6;
    for (int attempt = 0; attempt < 100; attempt++) {
        memcpy(temp_path + x, "XXXXXX", 6);
        fill_name(temp_path);
        sigset_t saved;
        block_ending_signals(&saved);
        int linked = link_once(fd, temp_path);
        if (linked == 0) pending_temp = temp_path;
        int error = errno;
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        if (linked == 0) return true;
        if (error != EEXIST) return errno = error, false;
    }
    return errno = EEXIST, false;
}

// Whether the file at target is still the one that was read: the same file,
// untouched since.
static bool same_file(const char* target, const file_state* read) {
    file_state now;
    return file_state_of_path(target, &now) && same_file_state(&now, read);
}

bool may_replace(const char* path) {
    struct stat status;
    if (stat(path, &status) != 0) return true;
    if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return true;
    errno = EINVAL;
    return rewrite_failed(path, "not a regular file", nullptr);
}

// The new text under temp_path (named, its X filled in): written to an
// unnamed file in the directory (dir_length bytes of temp_path) and named
// once it is whole, or where the file system makes no unnamed file, to a
// named one from the start. null, or the step that failed with errno set
// and no file left.
static const char* write_temp(char* temp_path, size_t dir_length, const char* text, size_t length,
                              const struct stat* status) {
    char saved = temp_path[dir_length];
    temp_path[dir_length] = '\0';
    int fd = open(temp_path, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    temp_path[dir_length] = saved;
    if (fd >= 0) {
        const char* step = fill_temp(fd, text, length, status);
        bool named = !step && name_unnamed(fd, temp_path);
        int error = errno;
        // Linked neither way (no /proc, and no right to link a descriptor
        // itself): the text is written again to a named file.
        bool again = !step && !named && (error == ENOENT || error == EPERM);
        if (!step && !named && !again) step = "linkat";
        if (close(fd) != 0 && named) {
            error = errno;
            step = "close";
            unlink(temp_path);
            pending_temp = nullptr;
        }
        if (!again) return errno = error, step;
    } else if (!no_unnamed_files(errno)) {
        return "open(O_TMPFILE)";
    }
    memcpy(temp_path + strlen(temp_path) - 6, "XXXXXX", 6);
    fd = make_temp(temp_path);
    if (fd < 0) return "mkstemp";
    const char* step = fill_temp(fd, text, length, status);
    int error = errno;
    bool closed = close(fd) == 0;
    if (!step && !closed) step = "close", error = errno;
    if (step) {
        unlink(temp_path);
        pending_temp = nullptr;
        return errno = error, step;
    }
    return nullptr;
}

bool replace_file(const char* path, const char* text, size_t length, const file_state* read) {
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
    const char* step = write_temp(temp_path, dir_length, text, length, &status);
    if (step) {
        rewrite_failed(path, step, nullptr);
    } else if (!same_file(target, read)) {
        // Written to since it was read (or replaced): the rename would lose
        // that text.
        unlink(temp_path);
        pending_temp = nullptr;
        fputs("minicc-format: error: '", stderr);
        write_path(path);
        fputs("' changed while it was being formatted; left as it is\n", stderr);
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
