/*
 * Turns the WHEN text into a choice and the choice into yes or no; only auto consults the
 * environment and standard error, the stream that the reports go to.
 */
#include "color_choice.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

bool parse_color_choice(const char* when, color_choice* choice) {
    if (strcmp(when, "auto") == 0) {
        *choice = COLOR_AUTO;
    } else if (strcmp(when, "always") == 0) {
        *choice = COLOR_ALWAYS;
    } else if (strcmp(when, "never") == 0) {
        *choice = COLOR_NEVER;
    } else {
        // *choice keeps its earlier value.
        return false;
    }
    return true;
}

bool use_color(color_choice choice) {
    if (choice != COLOR_AUTO) return choice == COLOR_ALWAYS;
    const char* no_color = getenv("NO_COLOR");
    const char* term = getenv("TERM");
    return isatty(STDERR_FILENO) && !(no_color && no_color[0]) && !(term && !strcmp(term, "dumb"));
}
