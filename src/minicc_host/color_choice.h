// --color=WHEN of the commands that write error reports, and whether a run
// colours them.
#pragma once

#include <stdint.h>

enum color_choice : uint32_t { COLOR_AUTO, COLOR_ALWAYS, COLOR_NEVER };

// The choice named by WHEN (auto, always or never); false for any other text.
bool parse_color_choice(const char* when, color_choice* choice);

// As gcc and clang: for auto, colour on a terminal, unless NO_COLOR is set
// to a non-empty value or the terminal says it is dumb.
bool use_color(color_choice choice);
