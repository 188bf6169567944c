// Text for failure messages: every byte outside printable ASCII, and the
// backslash, as \xNN, so that a NUL or a high byte is visible.
#pragma once

#include <stdio.h>

#include <string>

inline std::string escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += (char)c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}
