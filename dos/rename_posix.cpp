/*
 * Removes files, and renames them while guarding against overwriting. RenameWithoutReplacing tries
 * its steps from strongest to weakest, moving on only when the file system does not offer a step;
 * an answer such as EEXIST is returned at once. RenameNoReplace runs it with the real calls,
 * relative to the current directory, and turns the errno value into an Error.
 */
#include "dos/rename_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/rename.h"

namespace dos {

namespace {

// Takes the call's return value as its argument, so errno is read directly after the call.
int Result(int rc) {
  return rc == 0 ? 0 : errno;
}

}  // namespace

int RenameCalls::RenameNoReplace(int dir_fd, const std::string& from, const std::string& to) {
  return Result(::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE));
}

int RenameCalls::Link(int dir_fd, const std::string& from, const std::string& to) {
  return Result(::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0));
}

int RenameCalls::Unlink(int dir_fd, const std::string& name) {
  return Result(::unlinkat(dir_fd, name.c_str(), 0));
}

int RenameCalls::Rename(int dir_fd, const std::string& from, const std::string& to) {
  return Result(::renameat(dir_fd, from.c_str(), dir_fd, to.c_str()));
}

int RenameCalls::Exists(int dir_fd, const std::string& name) {
  struct stat st;
  return Result(::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW));
}

bool NotOfferedByFileSystem(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

int RenameWithoutReplacing(RenameCalls& calls, int dir_fd, const std::string& from,
                           const std::string& to) {
  const int renamed = calls.RenameNoReplace(dir_fd, from, to);
  if (!NotOfferedByFileSystem(renamed)) return renamed;
  // A second name is refused, never overwritten, when `to` exists.
  const int linked = calls.Link(dir_fd, from, to);
  // The file already has its new name here; an Unlink failure is still returned.
  if (linked == 0) return calls.Unlink(dir_fd, from);
  // Network and FUSE file systems without hard links say EPERM as well.
  if (!NotOfferedByFileSystem(linked) && linked != EPERM) return linked;
  // Reached, for example, after EINVAL and then EPERM. 0 means `to` is taken, ENOENT that it is
  // free; any other answer leaves that unknown, so nothing is renamed.
  const int seen = calls.Exists(dir_fd, to);
  if (seen == 0) return EEXIST;
  if (seen != ENOENT) return seen;
  return calls.Rename(dir_fd, from, to);
}

Error RemoveFile(const std::string& name) {
  return ::unlink(name.c_str()) == 0 ? Error() : Error::LastErrno();
}

Error RenameNoReplace(const std::string& from, const std::string& to) {
  RenameCalls calls;
  const int err = RenameWithoutReplacing(calls, AT_FDCWD, from, to);
  return err == 0 ? Error() : Error::FromErrno(err);
}

}  // namespace dos
