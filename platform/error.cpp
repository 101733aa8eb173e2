#include "platform/error.h"

namespace platform {

namespace {

struct Win32Row {
  unsigned long code;
  int dos_code;
};

// Win32 error codes by number, so the table is the same whatever platform builds it.
// Keep in step with the table in docs/error-numbers.md.
// clang-format off
constexpr Win32Row kWin32Table[] = {
    {2, kFileNotFound},         // ERROR_FILE_NOT_FOUND
    {3, kPathNotFound},         // ERROR_PATH_NOT_FOUND
    {123, kPathNotFound},       // ERROR_INVALID_NAME
    {206, kPathNotFound},       // ERROR_FILENAME_EXCED_RANGE
    {161, kPathNotFound},       // ERROR_BAD_PATHNAME
    {4, kTooManyOpenFiles},     // ERROR_TOO_MANY_OPEN_FILES
    {5, kAccessDenied},         // ERROR_ACCESS_DENIED
    {32, kSharingViolation},    // ERROR_SHARING_VIOLATION
    {33, kLockViolation},       // ERROR_LOCK_VIOLATION
    {80, kAccessDenied},        // ERROR_FILE_EXISTS
    {183, kAccessDenied},       // ERROR_ALREADY_EXISTS
    {1920, kAccessDenied},      // ERROR_CANT_ACCESS_FILE (a reparse point it cannot follow)
    {6, kInvalidHandle},        // ERROR_INVALID_HANDLE
    {8, kNotEnoughMemory},      // ERROR_NOT_ENOUGH_MEMORY
    {14, kNotEnoughMemory},     // ERROR_OUTOFMEMORY
    {17, kNotSameDevice},       // ERROR_NOT_SAME_DEVICE
    {39, kDiskWrite},           // ERROR_HANDLE_DISK_FULL
    {112, kDiskWrite},          // ERROR_DISK_FULL
    {1295, kDiskWrite},         // ERROR_DISK_QUOTA_EXCEEDED
    {19, kWriteProtected},      // ERROR_WRITE_PROTECT
    {20, kUnknownUnit},         // ERROR_BAD_UNIT
    {21, kDriveNotReady},       // ERROR_NOT_READY
    {22, kUnknownCommand},      // ERROR_BAD_COMMAND
    {23, kDataError},           // ERROR_CRC
    {25, kSeekError},           // ERROR_SEEK
    {26, kUnknownMedia},        // ERROR_NOT_DOS_DISK
    {29, kWriteFault},          // ERROR_WRITE_FAULT
    {30, kReadFault},           // ERROR_READ_FAULT
    {109, kWriteFault},         // ERROR_BROKEN_PIPE
    {232, kWriteFault},         // ERROR_NO_DATA (pipe being closed)
    {31, kGeneralFailure},      // ERROR_GEN_FAILURE
};
// clang-format on

}  // namespace

int DosErrorFromWin32(unsigned long code) {
  if (code == 0) return 0;
  for (const Win32Row& row : kWin32Table) {
    if (row.code == code) return row.dos_code;
  }
  return kGeneralFailure;
}

}  // namespace platform

base::Error base::Error::FromErrno(int errnum) {
  return Error(platform::DosErrorFromErrno(errnum), errnum);
}

base::Error base::Error::FromWin32(unsigned long code) {
  return Error(platform::DosErrorFromWin32(code), 0, code);
}
