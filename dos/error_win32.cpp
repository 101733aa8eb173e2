/*
 * Turns errno values into DOS error numbers, and errors into text. LastErrno numbers the current
 * errno through the table. Reason prefers the Windows error, then errno, then the bare DOS code,
 * so the most specific cause known is the one shown.
 */
#include "dos/error.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "dos/cp437.h"

namespace dos {

namespace {

struct ErrnoRow {
  int errnum;
  int dos_code;
};

// The C run-time's own errno values, for the few failures it reports by errno alone.
// clang-format off
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},
    {EEXIST, kAccessDenied},
    {EBADF, kInvalidHandle},
    {ENOMEM, kNotEnoughMemory},
    {EXDEV, kNotSameDevice},
    {ENOSPC, kDiskWrite},
    {EFBIG, kDiskWrite},
    {EROFS, kWriteProtected},
    {ENODEV, kUnknownUnit},
    {ENXIO, kDriveNotReady},
    {ESPIPE, kSeekError},
    {EPIPE, kWriteFault},
    {EIO, kGeneralFailure},
};
// clang-format on

}  // namespace

int DosErrorFromErrno(int errnum) {
  if (errnum == 0) return 0;
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.errnum == errnum) return row.dos_code;
  }
  // A value without a row, such as EDOM, still counts as a failure.
  return kGeneralFailure;
}

Error Error::LastErrno() {
  return FromErrno(errno);
}

std::string Error::Reason() const {
  if (win32_ != 0) {
    wchar_t text[512];
    // Without FORMAT_MESSAGE_IGNORE_INSERTS, a message holding %1 would look for arguments that
    // are not passed. On failure n is 0, so the loop adds nothing and the number is reported
    // instead.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, win32_, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                                     text, sizeof text / sizeof text[0], nullptr);
    std::string reason;
    for (DWORD i = 0; i < n; ++i) {
      const wchar_t ch = text[i];
      // The system's text ends in CR LF (sometimes a full stop first): one line is wanted.
      if (ch == L'\r' || ch == L'\n') break;
      // ASCII keeps its value; other characters go through Cp437FromUnicode, and a negative result
      // becomes '?'.
      const int byte = ch < 0x80 ? static_cast<int>(ch) : Cp437FromUnicode(ch);
      reason += static_cast<char>(byte < 0 ? '?' : byte);
    }
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
    if (!reason.empty()) return reason;
    return "Error " + std::to_string(win32_);
  }
  if (errno_ != 0) return std::strerror(errno_);
  return ok() ? "Success" : "Error " + std::to_string(code_);
}

}  // namespace dos
