/*
 * Writes whole buffers to Win32 handles and supplies the standard handles and line end that
 * callers write with. WriteAll moves its view forward by what each WriteFile took, until it is
 * empty; an empty view succeeds without a system call.
 */
#include "platform/write_all.h"

#include <windows.h>

namespace platform {

Error WriteAll(SysHandle handle, std::string_view bytes) {
  const HANDLE h = reinterpret_cast<HANDLE>(handle);
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count: larger buffers go in pieces.
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD put = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &put, nullptr)) {
      return Error::FromWin32(::GetLastError());
    }
    // Without this stop, a write that takes nothing would repeat forever.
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
