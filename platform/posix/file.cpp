#include "platform/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/retry_on_signal.h"
#include "platform/write_all.h"

namespace platform {

namespace {

int Fd(SysHandle handle) {
  return static_cast<int>(handle);
}

}  // namespace

File::~File() {
  Close();
}

Error File::OpenRead(const std::string& name) {
  Close();
  const int fd = RetryOnSignal([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return Error::LastErrno();
  handle_ = fd;
  return Error();
}

Error File::Create(const std::string& name, const File* like) {
  Close();
  // O_NONBLOCK: opening a FIFO of that name for writing would otherwise wait for a reader
  // forever. Without one the open fails with ENXIO, which a regular file never gives.
  const int fd = RetryOnSignal([&] {
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0600);
  });
  if (fd < 0) return Error::FromErrno(errno == ENXIO ? EACCES : errno);
  handle_ = fd;
  // O_NOFOLLOW alone still opens a FIFO with a reader or a device of that name.
  struct stat st;
  if (::fstat(fd, &st) != 0) return Error::LastErrno();
  if (!S_ISREG(st.st_mode)) return Error::FromErrno(EACCES);
  if (::fcntl(fd, F_SETFL, 0) != 0) return Error::LastErrno();
  if (like == nullptr || !like->is_open()) return Error();
  struct stat old;
  if (::fstat(Fd(like->handle_), &old) != 0) return Error::LastErrno();
  // Owner first: changing it clears set-id bits that fchmod then puts back. Only a
  // privileged process may give a file away, and some network and FUSE file systems keep no
  // owners at all, so a refusal there is no failure.
  if ((st.st_uid != old.st_uid || st.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM && errno != EINVAL &&
      errno != ENOSYS && errno != EOPNOTSUPP) {
    return Error::LastErrno();
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return Error::LastErrno();
  return Error();
}

Error File::Read(char* buf, std::size_t cap, std::size_t* got) {
  const ssize_t n = RetryOnSignal([&] { return ::read(Fd(handle_), buf, cap); });
  if (n < 0) {
    *got = 0;
    return Error::LastErrno();
  }
  *got = static_cast<std::size_t>(n);
  return Error();
}

Error File::ReadAt(build::ByteCount offset, char* buf, std::size_t cap, std::size_t* got) {
  const ssize_t n =
      RetryOnSignal([&] { return ::pread(Fd(handle_), buf, cap, static_cast<off_t>(offset)); });
  if (n < 0) {
    *got = 0;
    return Error::LastErrno();
  }
  *got = static_cast<std::size_t>(n);
  return Error();
}

Error File::Write(const char* data, std::size_t n) {
  return WriteAll(handle_, std::string_view(data, n));
}

Error File::WriteAt(build::ByteCount offset, const char* data, std::size_t n) {
  const int fd = Fd(handle_);
  while (n > 0) {
    const ssize_t put =
        RetryOnSignal([&] { return ::pwrite(fd, data, n, static_cast<off_t>(offset)); });
    if (put < 0) return Error::LastErrno();
    if (put == 0) return Error::FromErrno(ENOSPC);
    data += put;
    n -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return Error();
}

Error File::Sync() {
  // Batch mode's stop handlers do not restart calls, and a FUSE file system may give up a
  // flush that a signal interrupts.
  return RetryOnSignal([&] { return ::fsync(Fd(handle_)); }) != 0 ? Error::LastErrno() : Error();
}

Error File::SyncData() {
  return RetryOnSignal([&] { return ::fdatasync(Fd(handle_)); }) != 0 ? Error::LastErrno()
                                                                      : Error();
}

Error File::Close() {
  if (handle_ == kNoHandle) return Error();
  const int fd = Fd(handle_);
  handle_ = kNoHandle;
  // Linux releases the descriptor even when close reports EINTR; never retry it.
  if (::close(fd) != 0 && errno != EINTR) return Error::LastErrno();
  return Error();
}

bool NameIsFree(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool IsOrdinaryFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void ReportFileSizeLimitAsDiskFull() {
  ::signal(SIGXFSZ, SIG_IGN);
}

bool InUseElsewhere(const std::string&) {
  return false;
}

bool IsReadOnly(const std::string&) {
  return false;
}

}  // namespace platform
