// 64-bit file offsets on every target, so that the size of a file beyond
// 2 GiB is seen and refused the same way on the 32-bit build.
#define _FILE_OFFSET_BITS 64

#include "read_file.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "read_stdin.h"

// The stream is closed on every failure after the open as well.
static int fail(FILE* file) {
    fclose(file);
    return -1;
}

// A large buffer is faulted in a page at a time as fread fills it; backed by
// huge pages, the same bytes take a few hundred times fewer faults. Only a
// hint: where it is refused, the pages are ordinary ones.
static void advise_huge_pages(uint8_t* buf, int size) {
#if defined(MADV_HUGEPAGE)
    const uintptr_t huge_page = (uintptr_t)2 << 20;
    if ((uintptr_t)size < 2 * huge_page) return;
    // madvise takes whole pages: the pages that lie inside the buffer.
    const uintptr_t page = 4096;
    uint8_t* start = buf + (page - (uintptr_t)buf % page) % page;
    uint8_t* end = buf + size - (uintptr_t)(buf + size) % page;
    (void)madvise(start, end - start, MADV_HUGEPAGE);
#else
    (void)buf;
    (void)size;
#endif
}

int read_file(const char* filename, uint8_t** buf) {
    return read_file_named(filename, filename, nullptr, false, buf);
}

int read_file_named(const char* filename, const char* name, const char* program,
                    bool read_empty_to_end, uint8_t** buf) {
    FILE* file = fopen(filename, "rb");
    if (!file) {
        // read_file itself (no program) keeps the C library's call in its
        // message.
        if (program) {
            fprintf(stderr, "%s: error: cannot open '%s': %s\n", program, name, strerror(errno));
        } else {
            fprintf(stderr, "fopen(\"%s\", \"rb\"): %s\n", name, strerror(errno));
        }
        return -1;
    }
    if (fseeko(file, 0, SEEK_END) < 0) {
        fwrite("fseek(SEEK_END)", 1, 15, stderr);
        return fail(file);
    }
    off_t end = ftello(file);
    if (end < 0) {
        fwrite("ftell", 1, 5, stderr);
        return fail(file);
    }
    if (end > INT_MAX) {
        // A directory on some file systems (ext4) opens and reports a huge
        // end position: asked of the open stream, not the name again, so
        // the answer is about the file that was measured.
        struct stat status;
        if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
            fprintf(stderr, "read_file: %s is a directory\n", name);
        } else {
            fprintf(stderr, "read_file: %s is too large: %lld bytes, more than %d\n", name,
                    (long long)end, INT_MAX);
        }
        return fail(file);
    }
    int size = (int)end;
    if (fseeko(file, 0, SEEK_SET) < 0) {
        fwrite("fseek(SEEK_SET)", 1, 15, stderr);
        return fail(file);
    }
    fprintf(stderr, "read_file: %s size %d\n", name, size);
    if (size == 0 && read_empty_to_end) {
        size = read_to_end(file, name, name, 1 << 16, buf);
        if (size < 0) return fail(file);
        if (fclose(file) < 0) {
            fwrite("fclose", 1, 6, stderr);
            return -1;
        }
        return size;
    }
    // malloc(0) may give a null pointer; an empty file is still no failure.
    *buf = (uint8_t*)malloc(size);
    if (!*buf && size > 0) {
        fprintf(stderr, "read_file: %s: cannot allocate %d bytes\n", name, size);
        return fail(file);
    }
    advise_huge_pages(*buf, size);
    int fread_size = (int)fread(*buf, 1, size, file);
    if (fread_size != size) {
        fprintf(stderr, "fread `%s` short read: %d ; expected: %d\n", name, fread_size, size);
        return fail(file);
    }
    if (fclose(file) < 0) {
        fwrite("fclose", 1, 6, stderr);
        return -1;
    }
    return size;
}
