// The options of how batch mode's log shows text, --codepage= and --color=, which only the
// builds that show code pages and colour know (display_options.cpp); on MS-DOS, which shows
// bytes as they are and no colour, they are unknown options (display_options_small.cpp).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "front/options.h"

namespace bbsjoin {

// Which of these options were given so far, to refuse one given twice.
struct DisplayOptionsGiven {
  bool codepage = false;
  bool colour = false;
};

// False when `arg` is none of these options; else true, with the value set in *options, or
// *error set to what is wrong when the value is unknown or the option was given before.
bool ParseDisplayOption(std::string_view arg, BatchOptions* options, DisplayOptionsGiven* given,
                        const char** error);

// What the usage text says of them: the synopsis's words (each with a blank in front), and
// its lines of at most 79 columns.
std::string_view DisplayOptionsSynopsis();
std::span<const char* const> DisplayOptionsHelp();

// The usage text's example: the dry run of a small code page 437 listing, its lines as the
// dry run writes them (each through the display rule), each ended by `line_end`.
std::string DryRunExample(const char* line_end);

}  // namespace bbsjoin
