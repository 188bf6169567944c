// Helpers for tests of what the code writes on standard error: in-process
// capture of the stream, and the exact text of a failed fatal check.
#pragma once

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

// Runs body with file descriptor 2 sent to a temporary file and returns every
// byte written to stderr meanwhile, NULs included.
template <typename body_type>
std::string stderr_of(body_type body) {
    fflush(stderr);
    FILE* file = tmpfile();
    int saved_fd = dup(2);
    dup2(fileno(file), 2);
    body();
    fflush(stderr);
    dup2(saved_fd, 2);
    close(saved_fd);
    std::string text;
    rewind(file);
    for (int c = fgetc(file); c != EOF; c = fgetc(file)) text += (char)c;
    fclose(file);
    return text;
}

// The line the hosted binding writes for a failed check, e.g.
// fatal_report("parser.cpp:40: expect_type", "token.type == token_type").
inline std::string fatal_report(const char* place, const char* condition) {
    return std::string(program_invocation_short_name) + ": " + place + ": Assertion `" + condition +
           "' failed.\n";
}

// A death-test regex that matches text as the whole of the child's stderr.
inline std::string exact_regex(const std::string& text) {
    std::string regex = "^";
    for (char c : text) {
        if (c != '\0' && strchr("\\.[]()*+?{}|^$", c)) regex += '\\';
        regex += c;
    }
    return regex + "$";
}
