// The commands the processor knows: DEL (ERASE) and REN (RENAME), on one directory.
//
// Both act on the regular files of the directory whose names a pattern takes (cmdproc/
// wildcard.h); a directory, a symbolic link or any other kind of entry is never touched. A
// pattern or template holding "/", "\" or ".." is refused: only names in that directory count.
// DEL deletes every file the pattern takes. REN renames every file the pattern takes to the
// name its template makes, and never over an existing name (see platform::RenameWithoutReplacing
// for file systems that cannot rename without replacing in one step). Names are taken in byte order
// from one reading of the directory, so a new name is never taken again. After any change the
// directory is flushed to stable storage.
#pragma once

#include <string>

#include "cmdproc/command_line.h"
#include "cmdproc/dir_calls.h"

namespace cmdproc {

// Exit statuses.
inline constexpr int kDone = 0;     // the command did its work (or the line was empty)
inline constexpr int kFailed = 1;   // nothing matched, or some file could not be handled
inline constexpr int kRefused = 2;  // the command or its parameters were not accepted

// Carries out `command` in the directory open as `dir_fd`, through `calls`. Appends its
// messages to *messages, each as one line ending in CR LF ("File not found", "Bad command or
// file name", ...), and returns its exit status.
int RunCommand(const Command& command, int dir_fd, std::string* messages,
               DirCalls& calls = SystemCalls());

}  // namespace cmdproc
