// Faults of the C library's stream functions for the command tests, loaded
// with LD_PRELOAD. MINICC_FAULT names the fault of a run, or several
// apart with commas, each firing on its own:
//   ftell      ftello fails
//   fseek_set  fseeko to the start fails (seeking to the end still works)
//   fclose     fclose closes the stream and then reports a failure
//   shrink     the file MINICC_FAULT_PATH is truncated to MINICC_FAULT_SIZE
//              bytes just before the seek back to the start, as if another
//              process shrank it between its size and its read (the C
//              library's seek already fills the stream's buffer, so a
//              truncation at fread would come too late)
//   mkstemp    mkstemp fails as in a directory the user may not write
//   tmpfile    an open of an unnamed file (O_TMPFILE) fails as in a
//              directory the user may not write
//   linkat     linkat fails (EIO, or MINICC_FAULT_ERRNO: 2 as with no
//              /proc, 1 as without the right to link a descriptor, 17 as
//              when the name is taken)
//   getrandom  getrandom fails as on a system that has none
//   write_eintr  the first write to a file is interrupted before it writes
//              anything, as by a signal with a handler
//   open_directory  an open of a directory (O_DIRECTORY) fails
//   write      a write to a file (not standard output or error) fails as
//              on a full disk
//   write_raise  the first write to a file raises the signal numbered
//              MINICC_FAULT_SIGNAL first, as a Ctrl-C or a kill would
//              come in the middle of it
//   append     the first write to a file appends MINICC_FAULT_TEXT to the
//              file MINICC_FAULT_PATH first, as another process (an editor
//              saving) would write to a file while it is being rewritten
//   remove     the first write to a file removes the file MINICC_FAULT_PATH
//              first, as another process would while it is being rewritten
//   stat       stat fails (EIO)
//   fsync      fsync fails
//   rename     rename fails
//   rename_raise  rename raises the signal numbered MINICC_FAULT_SIGNAL
//              first, as a signal would come when the new file has its
//              name but is not yet renamed
//   access     access fails as for a file the user may not write
//   fchmod     fchmod fails as on a file system that keeps no modes
//   close      the first close of a file closes it and then reports a
//              failure, as a write-back that failed at the last moment
// MINICC_NO_TMPFILE=1, with any fault or none, makes every open of an
// unnamed file fail as on a file system that has none (EOPNOTSUPP);
// MINICC_NO_TMPFILE=EISDIR, EINVAL or ENOSYS with that error instead, as
// older kernels and other file systems refuse it.
// MINICC_FAULT_TIMES=N makes a fault fire at the first N calls it concerns,
// not only the first; MINICC_FAULT_AFTER=N lets the first N of them through
// before.
// Without MINICC_FAULT every call goes straight to the C library. Both the
// plain and the 64-bit names are covered, since the 32-bit build calls the
// 64-bit offset functions.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// A fault fires once, at the first call that it concerns: the one that
// read_file makes. Later calls, such as the coverage runtime's own writes
// at exit, go to the C library.
static bool fault(const char* name) {
    const int most = 8;
    static int seen[most];  // the calls each fault of the list concerned
    const char* active = getenv("MINICC_FAULT");
    if (!active) return false;
    const char* after = getenv("MINICC_FAULT_AFTER");
    const char* times = getenv("MINICC_FAULT_TIMES");
    int first = after ? atoi(after) : 0;
    int last = first + (times ? atoi(times) : 1);
    size_t name_length = strlen(name);
    for (int i = 0; i < most; i++) {
        const char* comma = strchr(active, ',');
        size_t length = comma ? (size_t)(comma - active) : strlen(active);
        if (length == name_length && strncmp(active, name, length) == 0) {
            int call = seen[i]++;
            return call >= first && call < last;
        }
        if (!comma) return false;
        active = comma + 1;
    }
    return false;
}

// The error of a fault that may be given one.
static int fault_errno(int usual) {
    const char* number = getenv("MINICC_FAULT_ERRNO");
    return number ? atoi(number) : usual;
}

static void shrink() {
    const char* path = getenv("MINICC_FAULT_PATH");
    const char* length = getenv("MINICC_FAULT_SIZE");
    if (!path || !length || truncate(path, atol(length)) != 0) abort();
}

static void* next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) abort();
    return f;
}

static void append() {
    const char* path = getenv("MINICC_FAULT_PATH");
    const char* text = getenv("MINICC_FAULT_TEXT");
    if (!path || !text) abort();
    int fd = open(path, O_WRONLY | O_APPEND);
    auto real_write = (ssize_t(*)(int, const void*, size_t))next("write");
    if (fd < 0 || real_write(fd, text, strlen(text)) != (ssize_t)strlen(text)) abort();
    ((int (*)(int))next("close"))(fd);
}

static int real_raise(int signal_number) { return ((int (*)(int))next("raise"))(signal_number); }

static void raise_named_signal() { real_raise(atoi(getenv("MINICC_FAULT_SIGNAL"))); }

// The open of an unnamed file that fails, or 0 for an open that goes on.
static int unnamed_open_fault(int flags) {
    if ((flags & O_TMPFILE) != O_TMPFILE) return 0;
    const char* none = getenv("MINICC_NO_TMPFILE");
    if (none && strcmp(none, "1") == 0) return EOPNOTSUPP;
    if (none && strcmp(none, "EISDIR") == 0) return EISDIR;
    if (none && strcmp(none, "EINVAL") == 0) return EINVAL;
    if (none && strcmp(none, "ENOSYS") == 0) return ENOSYS;
    if (fault("tmpfile")) return EACCES;
    return 0;
}

// O_TMPFILE holds O_DIRECTORY's bit too.
static bool directory_open_fault(int flags) {
    return (flags & O_TMPFILE) != O_TMPFILE && (flags & O_DIRECTORY) && fault("open_directory");
}

// The mode is there only with O_CREAT or O_TMPFILE, as the C library reads it.
static mode_t open_mode(int flags, va_list args) {
    bool has_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return has_mode ? (mode_t)va_arg(args, int) : 0;
}

extern "C" {

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int fseeko(FILE* stream, off_t offset, int whence) {
    if (whence == SEEK_SET && fault("fseek_set")) return errno = EIO, -1;
    if (whence == SEEK_SET && fault("shrink")) shrink();
    return ((int (*)(FILE*, off_t, int))next("fseeko"))(stream, offset, whence);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int fseeko64(FILE* stream, off64_t offset, int whence) {
    if (whence == SEEK_SET && fault("fseek_set")) return errno = EIO, -1;
    if (whence == SEEK_SET && fault("shrink")) shrink();
    return ((int (*)(FILE*, off64_t, int))next("fseeko64"))(stream, offset, whence);
}

off_t ftello(FILE* stream) {
    if (fault("ftell")) return errno = EIO, -1;
    return ((off_t(*)(FILE*))next("ftello"))(stream);
}

off64_t ftello64(FILE* stream) {
    if (fault("ftell")) return errno = EIO, -1;
    return ((off64_t(*)(FILE*))next("ftello64"))(stream);
}

int fclose(FILE* stream) {
    int result = ((int (*)(FILE*))next("fclose"))(stream);
    if (fault("fclose")) return errno = EIO, EOF;
    return result;
}

// The C library names some parameters with C++ keywords (template, new):
// those keep names of their own.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int mkstemp(char* name_template) {
    if (fault("mkstemp")) return errno = EACCES, -1;
    return ((int (*)(char*))next("mkstemp"))(name_template);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int mkstemp64(char* name_template) {
    if (fault("mkstemp")) return errno = EACCES, -1;
    return ((int (*)(char*))next("mkstemp64"))(name_template);
}

int open(const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = open_mode(flags, args);
    va_end(args);
    if (int error = unnamed_open_fault(flags)) return errno = error, -1;
    if (directory_open_fault(flags)) return errno = EACCES, -1;
    return ((int (*)(const char*, int, ...))next("open"))(name, flags, mode);
}

int open64(const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = open_mode(flags, args);
    va_end(args);
    if (int error = unnamed_open_fault(flags)) return errno = error, -1;
    if (directory_open_fault(flags)) return errno = EACCES, -1;
    return ((int (*)(const char*, int, ...))next("open64"))(name, flags, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    if (fault("linkat")) return errno = fault_errno(EIO), -1;
    return ((int (*)(int, const char*, int, const char*, int))next("linkat"))(from_dir, from,
                                                                              to_dir, to, flags);
}

ssize_t write(int fd, const void* buf, size_t n) {
    if (fd > STDERR_FILENO && fault("write")) return errno = ENOSPC, -1;
    if (fd > STDERR_FILENO && fault("write_raise")) raise_named_signal();
    if (fd > STDERR_FILENO && fault("append")) append();
    if (fd > STDERR_FILENO && fault("write_eintr")) return errno = EINTR, -1;
    if (fd > STDERR_FILENO && fault("remove") && unlink(getenv("MINICC_FAULT_PATH")) != 0) abort();
    return ((ssize_t(*)(int, const void*, size_t))next("write"))(fd, buf, n);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int stat(const char* name, struct stat* status) {
    if (fault("stat")) return errno = EIO, -1;
    return ((int (*)(const char*, struct stat*))next("stat"))(name, status);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int stat64(const char* name, struct stat64* status) {
    if (fault("stat")) return errno = EIO, -1;
    return ((int (*)(const char*, struct stat64*))next("stat64"))(name, status);
}

ssize_t getrandom(void* buf, size_t length, unsigned int flags) {
    if (fault("getrandom")) return errno = ENOSYS, -1;
    return ((ssize_t(*)(void*, size_t, unsigned int))next("getrandom"))(buf, length, flags);
}

// A program that raises a signal to end itself (after cleaning up in its
// handler) writes no coverage counts at exit: where the coverage build
// exports its runtime's dump, the counts are written first.
int raise(int signal_number) {
    auto dump = (void (*)())dlsym(RTLD_DEFAULT, "__gcov_dump");
    if (dump) dump();
    return real_raise(signal_number);
}

int fsync(int fd) {
    if (fault("fsync")) return errno = EIO, -1;
    return ((int (*)(int))next("fsync"))(fd);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int rename(const char* from, const char* to) {
    if (fault("rename")) return errno = EIO, -1;
    if (fault("rename_raise")) raise_named_signal();
    return ((int (*)(const char*, const char*))next("rename"))(from, to);
}

int access(const char* name, int type) {
    if (fault("access")) return errno = EACCES, -1;
    return ((int (*)(const char*, int))next("access"))(name, type);
}

int fchmod(int fd, mode_t mode) {
    if (fault("fchmod")) return errno = EPERM, -1;
    return ((int (*)(int, mode_t))next("fchmod"))(fd, mode);
}

// The descriptor is closed all the same, as after a write-back that failed.
int close(int fd) {
    int result = ((int (*)(int))next("close"))(fd);
    if (fd > STDERR_FILENO && fault("close")) return errno = EIO, -1;
    return result;
}
}
