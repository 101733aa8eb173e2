/*
 * Maps an errno to a DOS error number by linear search, the first match winning, so a caller's row
 * overrides a shared row for the same errno.
 */
#include "platform/hosted/errno_table.h"

#include <cerrno>

#include "platform/error.h"

namespace platform {

namespace {

// Keep in step with the table in docs/error-numbers.md.
// clang-format off
constexpr ErrnoRow kSharedRows[] = {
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

int DosErrorFromErrnoRows(int errnum, std::span<const ErrnoRow> side_rows) {
  // Zero leaves before the searches, since the fall-through at the end would turn success into
  // kGeneralFailure.
  if (errnum == 0) return 0;
  for (const ErrnoRow& row : side_rows) {
    if (row.errnum == errnum) return row.dos_code;
  }
  for (const ErrnoRow& row : kSharedRows) {
    if (row.errnum == errnum) return row.dos_code;
  }
  return kGeneralFailure;
}

}  // namespace platform

base::Error base::Error::LastErrno() {
  // errno keeps only the latest value, so call this before another library call can overwrite it.
  return FromErrno(errno);
}
