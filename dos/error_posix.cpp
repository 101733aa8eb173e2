#include "dos/error.h"

#include <cerrno>
#include <cstring>

namespace dos {

namespace {

struct ErrnoRow {
  int errnum;
  int dos_code;
};

// Keep in step with the table in the README.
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
    {ELOOP, kAccessDenied},  // a symbolic link where the program refuses to follow one
    {EEXIST, kAccessDenied},
    {ETXTBSY, kAccessDenied},
    {EBUSY, kAccessDenied},
    {EBADF, kInvalidHandle},
    {ENOMEM, kNotEnoughMemory},
    {EXDEV, kNotSameDevice},
    {EWOULDBLOCK, kLockViolation},  // a lock that another process holds
    {ENOSPC, kDiskWrite},
    {EDQUOT, kDiskWrite},
    {EFBIG, kDiskWrite},
    {EROFS, kWriteProtected},
    {ENODEV, kUnknownUnit},
    {ENXIO, kDriveNotReady},
    {ENOMEDIUM, kDriveNotReady},
    {ENOTTY, kUnknownCommand},
    {EBADMSG, kDataError},
    {EUCLEAN, kDataError},
    {ESPIPE, kSeekError},
    {EMEDIUMTYPE, kUnknownMedia},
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
  return kGeneralFailure;
}

Error Error::LastErrno() {
  return FromErrno(errno);
}

std::string Error::Reason() const {
  if (win32_ != 0) return "Windows error " + std::to_string(win32_);
  if (errno_ != 0) return std::strerror(errno_);
  return ok() ? "Success" : "Error " + std::to_string(code_);
}

}  // namespace dos
