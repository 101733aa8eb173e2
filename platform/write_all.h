// Writing a whole buffer to an open file or device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/error.h"

namespace platform {

// An open file or device as the system names it: a file descriptor, or a handle's value.
using SysHandle = std::intptr_t;
// No file: an invalid descriptor and an invalid handle alike.
inline constexpr SysHandle kNoHandle = -1;

// Writes every byte of `bytes` to `handle`, resuming after partial writes and interruptions.
// A write that takes nothing at all stored fewer bytes than asked: kDiskWrite.
Error WriteAll(SysHandle handle, std::string_view bytes);

// Standard output and standard error, as the process received them (kNoHandle when absent).
SysHandle StandardOutput();
SysHandle StandardError();

// Where the batch run's reason lines, warnings and usage errors go: standard error, but
// standard output on MS-DOS, whose COMMAND.COM cannot send standard error into a log file.
SysHandle MessageOutput();

// The end of a line of text here: CR LF on MS-DOS and Windows, LF elsewhere.
const char* LineEnd();

}  // namespace platform
