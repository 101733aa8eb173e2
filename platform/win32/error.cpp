#include "platform/error.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/console/cp437.h"
#include "platform/hosted/errno_table.h"

namespace platform {

int DosErrorFromErrno(int errnum) {
  return DosErrorFromErrnoRows(errnum, {});
}

}  // namespace platform

std::string base::Error::Reason() const {
  if (win32_code() != 0) {
    wchar_t text[512];
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, win32_code(),
        MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text, sizeof text / sizeof text[0], nullptr);
    std::string reason;
    for (DWORD i = 0; i < n; ++i) {
      const wchar_t ch = text[i];
      // The system's text ends in CR LF (sometimes a full stop first): one line is wanted.
      if (ch == L'\r' || ch == L'\n') break;
      const int byte = ch < 0x80 ? static_cast<int>(ch) : platform::Cp437FromUnicode(ch);
      reason += static_cast<char>(byte < 0 ? '?' : byte);
    }
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
    if (!reason.empty()) return reason;
    return "Error " + std::to_string(win32_code());
  }
  if (sys_errno() != 0) return std::strerror(sys_errno());
  return ok() ? "Success" : "Error " + std::to_string(code_);
}
