#include "platform/batch_signals.h"

#include <windows.h>

namespace platform {

namespace {

volatile LONG stop_requested = 0;

// Runs on a thread of its own; the program looks at the flag between steps. Once the handler
// of a closed console, a log-off or a shutdown returns, Windows ends the process (and does so
// in any case a few seconds later): this thread waits instead, so that the directory under way
// is finished and the summary written; the program's exit ends the wait.
BOOL WINAPI OnStopEvent(DWORD event) {
  ::InterlockedExchange(&stop_requested, 1);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    ::Sleep(INFINITE);
  }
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
