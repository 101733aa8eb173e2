// Signals for a run without a terminal: a stop request is noted, never acted on at once, so
// that the program can end between steps.
#pragma once

#include "platform/error.h"

namespace platform {

// From now on SIGINT, SIGTERM and SIGHUP only set the stop flag, and a write to a closed pipe
// fails with kWriteFault instead of ending the process.
void CatchStopSignals();

// True once one of those signals has arrived.
bool StopRequested();

// True when `error`, from a write to standard output or error, says that the pipe it went to
// was closed by its reader (never on MS-DOS, whose pipes are files).
bool PipeClosed(const Error& error);

// True when standard error is a terminal.
bool StandardErrorIsTerminal();

}  // namespace platform
