// The DOS error numbers the program reports, and the maps from a system's errors to them; the
// error value itself is base::Error, which every layer carries.
#pragma once

#include "base/error.h"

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

// The error value of every platform call (base/error.h): its factories and Reason are defined
// here and on each system's side.
using Error = base::Error;

}  // namespace platform
