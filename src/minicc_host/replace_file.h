// Rewriting a file in place so that it is either all old or all new, for
// minicc-format -i.
#pragma once

#include <stddef.h>

#include "file_state.h"

// Whether path (a link's target) is a file that -i may read and rewrite: a
// FIFO or a device would block the read or never take the new text, so
// anything but a regular file or a directory (which the read refuses in its
// own words) is refused before it is opened, with one line on standard error.
// A name that cannot be looked up is left to the read to report.
bool may_replace(const char* path);

// Replaces the file at path (a link's target; the link stays) with
// text[0, length): the text goes to a new file in the target's directory,
// unnamed where the file system allows it, reaches the disk, takes the
// file's mode bits (and owner where allowed) and is renamed over it. A file
// the user may not write is refused, and so is one that is no longer the one
// that was read (read: its state when it was opened), since the rename would
// lose what was written to it since. On any failure one line on standard
// error names the file and the step, the file stays as it was, no temporary
// file is left, and the result is false.
bool replace_file(const char* path, const char* text, size_t length, const file_state* read);
