#include "platform/batch_signals.h"

#include "platform/msdos/services.h"

namespace platform {

// Ctrl-C and Ctrl-Break are the stop request: the handlers note them, as in the dialogue.
void CatchStopSignals() {
  msdos::TakeOverBreakAndCriticalErrors();
}

bool StopRequested() {
  return msdos::BreakPending();
}

bool PipeClosed(const Error&) {
  return false;
}

// The progress line clears itself with an ANSI sequence, which a DOS screen shows as text
// unless ANSI.SYS is loaded: standard error never counts as a terminal here.
bool StandardErrorIsTerminal() {
  return false;
}

}  // namespace platform
