// The program's own error value: a DOS error number, with the errno behind it.
#pragma once

#include <string>

namespace dos {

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
  kLockViolation = 33,  // another process holds the lock
  kDiskWrite = 101,     // a write stored fewer bytes than asked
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

// Maps an errno value to its DOS error number; the single table of the program.
// Unknown values map to kGeneralFailure; 0 maps to 0.
int DosErrorFromErrno(int errnum);

// Result of a platform call: success, or a DOS error number plus the errno that caused it.
class Error {
 public:
  constexpr Error() = default;

  // The error for errno value `errnum`, numbered through DosErrorFromErrno.
  static Error FromErrno(int errnum) { return Error(DosErrorFromErrno(errnum), errnum); }
  // The error for the errno value current at the call.
  static Error LastErrno();
  // An error of the program's own, with DOS error number `code` and no errno behind it.
  static constexpr Error Dos(int code) { return Error(code, 0); }

  bool ok() const { return code_ == 0; }
  // The DOS error number; 0 on success.
  int code() const { return code_; }
  // The errno behind the error, 0 when none.
  int sys_errno() const { return errno_; }
  // The system's text for the error, for a line a user can act on.
  std::string Reason() const;

 private:
  constexpr Error(int code, int errnum) : code_(code), errno_(errnum) {}
  int code_ = 0;
  int errno_ = 0;
};

}  // namespace dos
