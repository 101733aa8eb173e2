#include "platform/console.h"

#include <windows.h>
// windows.h names its own WriteConsole; this file defines platform::WriteConsole.
#undef WriteConsole

#include <cstdlib>

#include "platform/console/key_decoder.h"
#include "platform/console/line_editor.h"
#include "platform/console/screen_text.h"
#include "platform/console/typed_key.h"
#include "platform/runerror.h"

namespace platform {

namespace {

constexpr int kDefaultWidth = 80;

HANDLE console_in = INVALID_HANDLE_VALUE;
HANDLE console_out = INVALID_HANDLE_VALUE;
DWORD saved_in_mode = 0;
DWORD saved_out_mode = 0;

// Set by the control handler, which runs on a thread of its own; the event is the same flag
// in a form a wait for a key can wake on.
volatile LONG break_pending = 0;
HANDLE break_event = nullptr;

bool exit_hooks_set = false;

// UTF-8 names show as their characters (platform/display.h, ShowNameOnConsole).
ScreenText screen(kDefaultWidth, true);
LineEditor editor;
INPUT_RECORD in_buf[64];
DWORD in_pos = 0;
DWORD in_len = 0;

BOOL WINAPI OnControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  ::InterlockedExchange(&break_pending, 1);
  ::SetEvent(break_event);
  return TRUE;
}

Error LastError() {
  return Error::FromWin32(::GetLastError());
}

Error WriteWide(std::string_view utf8) {
  if (utf8.empty()) return Error();
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  const wchar_t* p = wide.data();
  DWORD left = static_cast<DWORD>(wide.size());
  while (left > 0) {
    DWORD put = 0;
    if (!::WriteConsoleW(console_out, p, left, &put, nullptr)) return LastError();
    if (put == 0) return Error::FromWin32(ERROR_WRITE_FAULT);
    p += put;
    left -= put;
  }
  return Error();
}

[[noreturn]] void EndOnBreak() {
  ::FlushConsoleInputBuffer(console_in);
  in_pos = in_len = 0;
  std::string out;
  screen.Render("^C\r\n", &out);
  // The program ends either way; a console that cannot take this has nobody to tell.
  (void)WriteWide(out);
  CloseConsole();
  std::exit(255);
}

void CheckBreak() {
  if (break_pending) EndOnBreak();
}

int ScreenWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(console_out, &info) || info.dwSize.X <= 0) {
    return kDefaultWidth;
  }
  return info.dwSize.X;
}

HANDLE OpenDevice(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

Error OpenConsole() {
  if (console_in != INVALID_HANDLE_VALUE) return Error();
  // The console itself, whatever standard input and output are. A process without one (a
  // service, a detached program) has no terminal: the drive is "not ready", as on POSIX.
  const HANDLE in = OpenDevice(L"CONIN$");
  const HANDLE out = in == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : OpenDevice(L"CONOUT$");
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE ||
      !::GetConsoleMode(in, &saved_in_mode) || !::GetConsoleMode(out, &saved_out_mode)) {
    if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    return Error::FromWin32(ERROR_NOT_READY);
  }
  if (break_event == nullptr) break_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (break_event == nullptr) {
    const Error error = LastError();
    ::CloseHandle(in);
    ::CloseHandle(out);
    return error;
  }
  ::InterlockedExchange(&break_pending, 0);
  ::ResetEvent(break_event);
  console_in = in;
  console_out = out;

  if (!exit_hooks_set) {
    std::atexit(CloseConsole);
    exit_hooks_set = true;
  }
  SetCloseConsoleHook(CloseConsole);
  // Keys one by one and unechoed; Ctrl-C and Ctrl-Break reach the control handler.
  // Output: CR, LF, BS and BEL act, and the console does not wrap by itself, since the
  // screen rules here wrap right after the last column.
  if (!::SetConsoleCtrlHandler(OnControl, TRUE) ||
      !::SetConsoleMode(console_in, ENABLE_PROCESSED_INPUT) ||
      !::SetConsoleMode(console_out, ENABLE_PROCESSED_OUTPUT)) {
    const Error error = LastError();
    CloseConsole();
    return error;
  }
  screen = ScreenText(ScreenWidth(), true);
  return Error();
}

void CloseConsole() {
  if (console_in == INVALID_HANDLE_VALUE) return;
  ::SetConsoleMode(console_in, saved_in_mode);
  ::SetConsoleMode(console_out, saved_out_mode);
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  ::CloseHandle(console_in);
  ::CloseHandle(console_out);
  console_in = console_out = INVALID_HANDLE_VALUE;
}

Error ClearScreen() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  Error error;
  if (!::GetConsoleScreenBufferInfo(console_out, &info)) {
    error = LastError();
  } else {
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD home = {0, 0};
    DWORD done = 0;
    if (!::FillConsoleOutputCharacterW(console_out, L' ', cells, home, &done) ||
        !::FillConsoleOutputAttribute(console_out, info.wAttributes, cells, home, &done) ||
        !::SetConsoleCursorPosition(console_out, home)) {
      error = LastError();
    }
  }
  if (error.ok()) screen.Home();
  CheckBreak();
  return error;
}

Error WriteConsole(std::string_view text) {
  std::string out;
  screen.Render(text, &out);
  const Error error = WriteWide(out);
  CheckBreak();
  return error;
}

Error ReadConsoleLine(std::string* line) {
  for (;;) {
    CheckBreak();
    if (in_pos == in_len) {
      const HANDLE waits[] = {console_in, break_event};
      const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (woke == WAIT_FAILED) return LastError();
      if (woke != WAIT_OBJECT_0) continue;  // a break: seen at the top of the loop
      DWORD got = 0;
      if (!::ReadConsoleInputW(console_in, in_buf, sizeof in_buf / sizeof in_buf[0], &got)) {
        return LastError();
      }
      in_pos = 0;
      in_len = got;
      continue;
    }
    const INPUT_RECORD& record = in_buf[in_pos++];
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const DWORD state = event.dwControlKeyState;
    const auto key = KeyFromEvent(static_cast<char16_t>(event.uChar.UnicodeChar),
                                  (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
                                  (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0);
    if (!key) continue;
    // A held key reports its repeats in one event.
    for (WORD i = 0; i < (event.wRepeatCount == 0 ? 1 : event.wRepeatCount); ++i) {
      if (Error error; TypeKey(editor, *key, WriteConsole, line, &error)) return error;
    }
  }
}

}  // namespace platform
