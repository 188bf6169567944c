// For death tests of memory running out: the address space of the child
// limited to what it has mapped and a given amount more.
#pragma once

#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_is_limitable = false;  // the sanitizer reserves terabytes
#else
constexpr bool address_space_is_limitable = true;
#endif

// Limits the address space to what the process has mapped now and extra
// bytes more.
inline void limit_address_space(size_t extra) {
    FILE* statm = fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (!statm || fscanf(statm, "%lu", &pages) != 1) _exit(3);
    fclose(statm);
    rlim_t bytes = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + extra;
    rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
}
