#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/hosted/log_file.h"
#include "platform/posix/retry_on_signal.h"

namespace platform {

Error OpenLogFile(const std::string& name, bool append, SysHandle* handle) {
  const int fd = RetryOnSignal([&] {
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (append ? 0 : O_TRUNC),
                  0644);
  });
  if (fd < 0) return Error::LastErrno();
  *handle = fd;
  return Error();
}

bool IsLogFile(SysHandle log, const std::string& name) {
  struct stat open_log;
  struct stat entry;
  if (::fstat(static_cast<int>(log), &open_log) != 0) return false;
  // stat, not lstat: a link to the log is the log all the same, and joining it would empty it.
  if (::stat(name.c_str(), &entry) != 0) return false;
  return open_log.st_dev == entry.st_dev && open_log.st_ino == entry.st_ino;
}

}  // namespace platform
