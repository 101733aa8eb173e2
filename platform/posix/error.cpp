#include "platform/error.h"

#include <cerrno>
#include <cstring>

#include "platform/hosted/errno_table.h"

namespace platform {

namespace {

// The values the Windows C library lacks or never reports; the rest are shared.
// clang-format off
constexpr ErrnoRow kPosixRows[] = {
    {ELOOP, kAccessDenied},  // a symbolic link where the program refuses to follow one
    {ETXTBSY, kAccessDenied},
    {EBUSY, kAccessDenied},
    {EWOULDBLOCK, kLockViolation},  // a lock that another process holds
    {EDQUOT, kDiskWrite},
    {ENOMEDIUM, kDriveNotReady},
    {ENOTTY, kUnknownCommand},
    {EBADMSG, kDataError},
    {EUCLEAN, kDataError},
    {EMEDIUMTYPE, kUnknownMedia},
};
// clang-format on

}  // namespace

int DosErrorFromErrno(int errnum) {
  return DosErrorFromErrnoRows(errnum, kPosixRows);
}

}  // namespace platform

std::string base::Error::Reason() const {
  if (win32_code() != 0) return "Windows error " + std::to_string(win32_code());
  if (sys_errno() != 0) return std::strerror(sys_errno());
  return ok() ? "Success" : "Error " + std::to_string(code_);
}
