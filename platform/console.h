// The console: the screen and keyboard of the controlling terminal, used directly whatever
// standard input and output are. Every call returns a platform::Error; none of them reports.
//
// Ctrl-Break is the terminal's interrupt key (SIGINT). It is noticed right after a write or
// before the next key is taken (a wait for a key ends at once): typed-ahead keys are
// discarded, "^C" and CR LF are written, the terminal is restored and the program exits with
// code 255.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// Opens the controlling terminal and sets the console's mode: keys arrive one by one, the
// terminal echoes nothing and translates no output, and only the interrupt key raises a
// signal. Takes over SIGINT, and SIGTERM and SIGHUP unless they are ignored (these restore the
// terminal, then end the program as the signal would), until CloseConsole. Fails when the
// process has no controlling terminal (ENXIO). Opening an open console does nothing.
Error OpenConsole();

// Restores the terminal's mode and closes it. Safe to call again, from atexit and before the
// failure report (OpenConsole arranges both).
void CloseConsole();

// Blanks the whole screen in the current colours and puts the cursor in the top-left corner.
Error ClearScreen();

// Writes `text` by the screen rules of ScreenText; it is on screen when the call returns.
Error WriteConsole(std::string_view text);

// Reads one line typed at the console, echoing and editing it as LineEditor does; *line gets
// it without its Enter. Keys typed ahead are kept for the next call.
Error ReadConsoleLine(std::string* line);

// Closes the console when it goes out of scope.
class ConsoleGuard {
 public:
  ConsoleGuard() = default;
  ~ConsoleGuard() { CloseConsole(); }
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;
};

}  // namespace platform
