// The program's error value, which every layer carries: a DOS error number, with the system's
// error behind it (an errno value, or on Windows a Win32 error code). Pure code hands it on; the
// platform layer makes it from a system's errors and says what it means (platform/error.h).
#pragma once

#include <string>
#include <type_traits>

#include "base/build_settings.h"

namespace base {

// Result of a call: success, or a DOS error number plus the system's error that caused it.
class Error {
 public:
  constexpr Error() = default;

  // The error for errno value `errnum`, numbered through platform::DosErrorFromErrno.
  static Error FromErrno(int errnum);
  // The error for the errno value current at the call.
  static Error LastErrno();
  // The error for Win32 error code `code`, numbered through platform::DosErrorFromWin32.
  static Error FromWin32(unsigned long code);
  // An error of the program's own, with DOS error number `code` and no errno behind it.
  static constexpr Error Dos(int code) { return Error(code, 0); }

  bool ok() const { return code_ == 0; }
  // The DOS error number; 0 on success.
  int code() const { return code_; }
  // The errno behind the error, 0 when none.
  int sys_errno() const { return system_.errnum(); }
  // The Win32 error code behind the error, 0 when none.
  unsigned long win32_code() const { return system_.win32(); }
  // The system's text for the error, for a line a user can act on (each system's side of the
  // platform layer).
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

}  // namespace base
