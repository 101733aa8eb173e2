// The errno numbering the POSIX and Windows sides share: the values both C libraries have.
#pragma once

#include <span>

namespace platform {

struct ErrnoRow {
  int errnum;
  int dos_code;
};

// The DOS error number of `errnum`: from `side_rows` (the values only the side's C library
// has), else from the shared rows; kGeneralFailure when neither has it, 0 for 0.
int DosErrorFromErrnoRows(int errnum, std::span<const ErrnoRow> side_rows);

}  // namespace platform
