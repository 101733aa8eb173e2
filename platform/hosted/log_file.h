// The system's side of the run's log where POSIX and Windows share the rest
// (platform/hosted/run_log.cpp).
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/write_all.h"

namespace platform {

// Opens `name` for writing at its end, created when missing and, unless `append`, cut to zero
// length first, into *handle.
Error OpenLogFile(const std::string& name, bool append, SysHandle* handle);

// Whether `name` in the current directory is the file open as `log`.
bool IsLogFile(SysHandle log, const std::string& name);

}  // namespace platform
