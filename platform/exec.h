// Program execution: run a program by path with a command tail and wait until it ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

// The arguments a command tail gives: its words, split at blanks (the space character only).
std::vector<std::string> SplitTail(std::string_view tail);

// Runs the program at `path` as given (no shell, no PATH search) with the words of `tail` as
// its arguments, in this program's environment and with SIGINT, SIGTERM and SIGHUP ignored,
// then waits for it.
// *exit_status gets its exit status, or 128 + the number of the signal that ended it.
// An error means the program could not be started (or not waited for).
Error Execute(const std::string& path, std::string_view tail, int* exit_status);

// Whether a command processor started now can work on names of up to `name_length` characters
// in the current directory: ok, or why not (on Windows: the directory's path and such a name
// are longer than cmd.exe can hold). Execute checks it for the directory alone.
Error CommandProcessorCanWorkHere(std::size_t name_length);

}  // namespace platform
