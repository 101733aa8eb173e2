// The run sequence: the program's whole dialogue and control flow, from start to exit.
#pragma once

#include <string_view>

namespace bbsjoin {

// The program's title line.
inline constexpr std::string_view kTitle =
    "bbsjoin - joins the continuation lines of BBS file listings";

// Writes `Question` and reads typed lines until one begins with Y or N (either case); the
// question is not written again. True for Y. A failed console operation ends the program.
bool AskYesNo(std::string_view Question);

// The whole run at the console: title, the two questions, one status line per listing
// joined, the replacement, completion line. Returns the exit code: 0, or 1 after a "Not
// replaced" line for each joined listing whose new listing was not put in place (no
// completion line then). A failure or a Ctrl-Break ends the program before it returns.
int Run();

}  // namespace bbsjoin
