// The program's own error value: a DOS error number, with the system's error behind it (an
// errno value, or on Windows a Win32 error code).
#pragma once

#include <string>
#include <type_traits>

#include "base/build_settings.h"

namespace platform {

// DOS error numbers the program reports (0 means success).
enum : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kInvalidFormat = 11,  // a file that is not of the kind expected
  kNotSameDevice = 17,
  kSharingViolation = 32,  // another process has the file open in a way that excludes this
  kLockViolation = 33,     // another process holds the lock
  kDiskWrite = 101,        // a write stored fewer bytes than asked
  kWriteProtected = 150,
  kUnknownUnit = 151,
  kDriveNotReady = 152,
  kUnknownCommand = 153,
  kDataError = 154,
  kSeekError = 156,
  kUnknownMedia = 157,
  kWriteFault = 160,
  kReadFault = 161,
  kGeneralFailure = 162,
};

// Maps an errno value to its DOS error number, through the platform's one errno table.
// Unknown values map to kGeneralFailure; 0 maps to 0.
int DosErrorFromErrno(int errnum);

// Maps a Win32 error code (GetLastError) to its DOS error number, the one table for Windows:
// codes 1 to 88 are the DOS numbers themselves where DOS has them; unknown codes map to
// kGeneralFailure; 0 maps to 0.
int DosErrorFromWin32(unsigned long code);

// Result of a platform call: success, or a DOS error number plus the errno that caused it.
class Error {
 public:
  constexpr Error() = default;

  // The error for errno value `errnum`, numbered through DosErrorFromErrno.
  static Error FromErrno(int errnum) { return Error(DosErrorFromErrno(errnum), errnum); }
  // The error for the errno value current at the call.
  static Error LastErrno();
  // The error for Win32 error code `code`, numbered through DosErrorFromWin32.
  static Error FromWin32(unsigned long code) { return Error(DosErrorFromWin32(code), 0, code); }
  // An error of the program's own, with DOS error number `code` and no errno behind it.
  static constexpr Error Dos(int code) { return Error(code, 0); }

  bool ok() const { return code_ == 0; }
  // The DOS error number; 0 on success.
  int code() const { return code_; }
  // The errno behind the error, 0 when none.
  int sys_errno() const { return system_.errnum(); }
  // The Win32 error code behind the error, 0 when none.
  unsigned long win32_code() const { return system_.win32(); }
  // The system's text for the error, for a line a user can act on.
  std::string Reason() const;

 private:
  // The system's error behind the DOS number. MS-DOS has none beyond the number, and there an
  // error that is the number alone fits a register as a return value.
  struct SystemError {
    constexpr SystemError(int errnum, unsigned long win32) : errnum_(errnum), win32_(win32) {}
    int errnum() const { return errnum_; }
    unsigned long win32() const { return win32_; }
    int errnum_;
    unsigned long win32_;
  };
  struct NoSystemError {
    constexpr NoSystemError(int, unsigned long) {}
    int errnum() const { return 0; }
    unsigned long win32() const { return 0; }
  };

  constexpr Error(int code, int errnum, unsigned long win32 = 0)
      : code_(code), system_(errnum, win32) {}
  int code_ = 0;
  [[no_unique_address]] std::conditional_t<build::kSmallSegment, NoSystemError, SystemError>
      system_{0, 0};
};

}  // namespace platform
