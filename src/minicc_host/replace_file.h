// Rewriting a file in place so that it is either all old or all new, for
// minicc-format -i.
#pragma once

#include <stddef.h>

// Replaces the file at path (a link's target; the link stays) with
// text[0, length): the text goes to a temporary file beside the target,
// reaches the disk, takes the file's mode bits (and owner where allowed) and
// is renamed over it. A file the user may not write is refused. On any
// failure one line on standard error names the file and the step, the file
// stays as it was, no temporary file is left, and the result is false.
bool replace_file(const char* path, const char* text, size_t length);
