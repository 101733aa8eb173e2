#include "platform/error.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/hosted/errno_table.h"
#include "platform/win32/wide_name.h"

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
    // The system's text ends in CR LF (sometimes a full stop first): one line is wanted. It is
    // UTF-8, as the log and the console take it.
    std::wstring_view line(text, n);
    line = line.substr(0, std::min(line.find_first_of(L"\r\n"), line.size()));
    std::string reason = platform::NameOf(line);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
    if (!reason.empty()) return reason;
    return "Error " + std::to_string(win32_code());
  }
  if (sys_errno() != 0) return std::strerror(sys_errno());
  return ok() ? "Success" : "Error " + std::to_string(code_);
}
