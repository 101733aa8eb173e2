#include "cmdproc/dir_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cmdproc {

namespace {

int Result(int rc) {
  return rc == 0 ? 0 : errno;
}

// Refusals that mean "this file system does not do that", as opposed to "not here, not now".
bool NotOffered(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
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

DirCalls& SystemCalls() {
  static DirCalls calls;
  return calls;
}

int RenameWithoutReplacing(DirCalls& calls, int dir_fd, const std::string& from,
                           const std::string& to) {
  const int renamed = calls.RenameNoReplace(dir_fd, from, to);
  if (!NotOffered(renamed)) return renamed;
  // A second name is refused, never overwritten, when `to` exists.
  const int linked = calls.Link(dir_fd, from, to);
  if (linked == 0) return calls.Unlink(dir_fd, from);
  // Network and FUSE file systems without hard links say EPERM as well.
  if (!NotOffered(linked) && linked != EPERM) return linked;
  const int seen = calls.Exists(dir_fd, to);
  if (seen == 0) return EEXIST;
  if (seen != ENOENT) return seen;
  return calls.Rename(dir_fd, from, to);
}

int SyncDirectoryIfOffered(DirCalls& calls, int dir_fd) {
  const int synced = calls.SyncDirectory(dir_fd);
  return NotOffered(synced) ? 0 : synced;
}

}  // namespace cmdproc
