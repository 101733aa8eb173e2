// Writing a whole buffer to a file descriptor.
#pragma once

#include <cstddef>
#include <string_view>

#include "dos/error.h"

namespace dos {

// Writes every byte of `bytes` to `fd`, resuming after partial writes and interruptions.
// A write that takes nothing at all stored fewer bytes than asked: kDiskWrite, as ENOSPC.
Error WriteAll(int fd, std::string_view bytes);

}  // namespace dos
