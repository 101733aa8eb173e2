#include "platform/batch_signals.h"

#include <windows.h>

namespace platform {

namespace {

volatile LONG stop_requested = 0;

// Runs on a thread of its own; the program looks at the flag between steps. Closing the
// console window, logging off or shutting down ends the process after the handler returns
// all the same, so those only set the flag too.
BOOL WINAPI OnStopEvent(DWORD) {
  ::InterlockedExchange(&stop_requested, 1);
  return TRUE;
}

}  // namespace

void CatchStopSignals() {
  ::SetConsoleCtrlHandler(OnStopEvent, TRUE);
}

bool StopRequested() {
  return stop_requested != 0;
}

bool PipeClosed(const Error& error) {
  return error.win32_code() == ERROR_BROKEN_PIPE || error.win32_code() == ERROR_NO_DATA;
}

bool StandardErrorIsTerminal() {
  DWORD mode;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace platform
