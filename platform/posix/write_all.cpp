/*
 * Writes a whole buffer to a descriptor, and supplies the output handles and line ending for this
 * platform.
 */
#include "platform/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

Error WriteAll(SysHandle handle, std::string_view bytes) {
  const int fd = static_cast<int>(handle);
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return Error::LastErrno();
    // Without this, a write that takes nothing and reports no error would keep the loop running
    // forever.
    if (put == 0) return Error::FromErrno(ENOSPC);
    // A write may take only part: 4 of 10 bytes leaves 6 for the next round.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return Error();
}

SysHandle StandardOutput() {
  return STDOUT_FILENO;
}

SysHandle StandardError() {
  return STDERR_FILENO;
}

SysHandle MessageOutput() {
  return StandardError();
}

const char* LineEnd() {
  return "\n";
}

}  // namespace platform
