// Completing a replacement that stopped halfway: a new listing ("_" + name) whose own name is
// free is put in place, never over an existing file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace bbsjoin {

// Why a new listing was put in place by the program itself.
enum class Completion {
  kInterruptedRun,    // found at the start of a run: an earlier run stopped between the two
                      // commands (or inside the renaming)
  kCommandProcessor,  // after the command processor of this run: its renaming left it
};

struct CompletionResult {
  std::vector<std::string> completed;  // listing names put in place, in search order
  platform::Error error;               // the first failure to rename, if any
  std::string subject;                 // the new listing that failure concerns
  platform::Error search_error;        // why the search of new listings stopped early, if so
};

// Puts every new listing "_" + X of the current directory whose name X is free in X's place,
// keeping X's letters as they follow the "_". A name taken meanwhile is passed over; a
// failure ends nothing and is returned after the others are done.
CompletionResult CompleteNewListings();

// The line, without line end, that reports listing `name` completed the way `how` says.
std::string CompletedLine(std::string_view name, Completion how);

}  // namespace bbsjoin
