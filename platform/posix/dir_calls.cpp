/*
 * Wraps the system calls that rename, link, remove, list and open files, mostly by name within an
 * open directory. The DirCalls members turn each outcome into 0 or an errno value.
 * RenameWithoutReplacing works through them from the strongest guarantee down: an atomic rename
 * that refuses an existing target, then link and unlink, then a lookup followed by a plain rename.
 * The functions that open return a descriptor instead, or -1 with the reason left in errno.
 */
#include "platform/dir_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/retry_on_signal.h"

namespace platform {

namespace {

int Result(int rc) {
  return rc == 0 ? 0 : errno;
}

}  // namespace

int DirCalls::RenameNoReplace(int dir_fd, const std::string& from, const std::string& to) {
  return Result(::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE));
}

int DirCalls::Link(int dir_fd, const std::string& from, const std::string& to) {
  return Result(::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0));
}

int DirCalls::Unlink(int dir_fd, const std::string& name) {
  return Result(::unlinkat(dir_fd, name.c_str(), 0));
}

int DirCalls::Rename(int dir_fd, const std::string& from, const std::string& to) {
  return Result(::renameat(dir_fd, from.c_str(), dir_fd, to.c_str()));
}

int DirCalls::Exists(int dir_fd, const std::string& name) {
  struct stat st;
  return Result(::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW));
}

int DirCalls::SyncDirectory(int dir_fd) {
  return Result(::fsync(dir_fd));
}

bool NotOfferedByFileSystem(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

int RenameWithoutReplacing(DirCalls& calls, int dir_fd, const std::string& from,
                           const std::string& to) {
  const int renamed = calls.RenameNoReplace(dir_fd, from, to);
  // Success (0) returns here, as does a real refusal such as EEXIST; only a feature the file
  // system lacks leads on to the link.
  if (!NotOfferedByFileSystem(renamed)) return renamed;
  // A second name is refused, never overwritten, when `to` exists.
  const int linked = calls.Link(dir_fd, from, to);
  if (linked == 0) return calls.Unlink(dir_fd, from);
  // Network and FUSE file systems without hard links say EPERM as well.
  if (!NotOfferedByFileSystem(linked) && linked != EPERM) return linked;
  const int seen = calls.Exists(dir_fd, to);
  if (seen == 0) return EEXIST;
  if (seen != ENOENT) return seen;
  // A plain rename replaces an existing target, so it is reached only once the lookup has said
  // ENOENT.
  return calls.Rename(dir_fd, from, to);
}

bool ListNames(int dir_fd, std::vector<std::string>* names) {
  // A descriptor of its own, since closedir closes it and reading moves its position; the caller's
  // dir_fd keeps both.
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  // readdir returns null both at the end and on failure; only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
    errno = 0;
  }
  const bool ok = errno == 0;
  ::closedir(dir);
  std::sort(names->begin(), names->end());
  return ok;
}

bool IsRegularFile(int dir_fd, const std::string& name) {
  struct stat st;
  return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

int OpenDirectory(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int CreateOutputFile(const std::string& path) {
  return RetryOnSignal(
      [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
}

int CloseDescriptor(int fd) {
  return Result(::close(fd));
}

}  // namespace platform
