#include "platform/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/retry_on_signal.h"

namespace platform {

namespace {

// A file system that has no locks (some network and FUSE ones) says so with these; only a
// lock that is held elsewhere stops a run.
bool LockNotOffered(int errnum) {
  return errnum == ENOSYS || errnum == EOPNOTSUPP || errnum == ENOTSUP || errnum == ENOLCK ||
         errnum == EINVAL;
}

}  // namespace

DirLock::~DirLock() {
  Release();
}

Error DirLock::Acquire(const std::string& path) {
  Release();
  // O_CLOEXEC: a command processor that inherited the descriptor would hold the lock past us.
  const int fd =
      RetryOnSignal([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return Error::LastErrno();
  const int rc = RetryOnSignal([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    return LockNotOffered(err) ? Error() : Error::FromErrno(err);
  }
  handle_ = fd;
  return Error();
}

void DirLock::Release() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

}  // namespace platform
