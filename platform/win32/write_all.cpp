/*
 * Writes a buffer in full by one of two routes: text for a console is converted to UTF-16 first,
 * and everything else goes out as raw bytes. Both routes loop, because a single call may take only
 * part of what it is given.
 */
#include "platform/write_all.h"

#include <windows.h>

#include <string>

namespace platform {

namespace {

// The log's text is UTF-8 (platform/display.h); a console shows it only through the
// wide-character call, whatever its code page.
Error WriteToConsole(HANDLE console, std::string_view utf8) {
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  for (const wchar_t* p = wide.data(); n > 0 && p < wide.data() + n;) {
    DWORD put = 0;
    const DWORD left = static_cast<DWORD>(wide.data() + n - p);
    if (!::WriteConsoleW(console, p, left, &put, nullptr))
      return Error::FromWin32(::GetLastError());
    if (put == 0) return Error::FromWin32(ERROR_WRITE_FAULT);
    p += put;
  }
  return Error();
}

}  // namespace

Error WriteAll(SysHandle handle, std::string_view bytes) {
  const HANDLE h = reinterpret_cast<HANDLE>(handle);
  // GetConsoleMode succeeds only for a console, so it serves as the test. The size limit keeps the
  // casts to int in WriteToConsole within range; a larger buffer takes the byte route.
  if (DWORD mode = 0; !bytes.empty() && bytes.size() < 0x10000000 && ::GetConsoleMode(h, &mode)) {
    return WriteToConsole(h, bytes);
  }
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count: larger buffers go in pieces.
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD put = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &put, nullptr)) {
      return Error::FromWin32(::GetLastError());
    }
    // Success with nothing taken must end the loop, which would otherwise repeat the same call
    // forever.
    if (put == 0) return Error::FromWin32(ERROR_DISK_FULL);
    bytes.remove_prefix(put);
  }
  return Error();
}

SysHandle StandardOutput() {
  return reinterpret_cast<SysHandle>(::GetStdHandle(STD_OUTPUT_HANDLE));
}

SysHandle StandardError() {
  return reinterpret_cast<SysHandle>(::GetStdHandle(STD_ERROR_HANDLE));
}

SysHandle MessageOutput() {
  return StandardError();
}

const char* LineEnd() {
  return "\r\n";
}

}  // namespace platform
