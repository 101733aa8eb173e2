/*
 * Changes, remembers and lists directories. SavedDirectory keeps an open descriptor, not a path,
 * so Restore reaches the same directory after a rename. Failures come back as an Error made from
 * errno.
 */
#include "dos/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dos {

Error ChangeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return Error::LastErrno();
  return Error();
}

struct SavedDirectory::Handle {
  int fd;
};

SavedDirectory::~SavedDirectory() {
  if (handle_ != nullptr) ::close(handle_->fd);
  delete handle_;
}

Error SavedDirectory::Save() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error::LastErrno();
  // The old descriptor goes only after the new open succeeded, so a failed Save keeps the earlier
  // directory.
  if (handle_ != nullptr) ::close(handle_->fd);
  delete handle_;
  handle_ = new Handle{fd};
  return Error();
}

Error SavedDirectory::Restore() const {
  if (handle_ == nullptr) return Error::FromErrno(EBADF);
  if (::fchdir(handle_->fd) != 0) return Error::LastErrno();
  return Error();
}

Error ListDirectory(const std::string& path, std::vector<DirEntry>* entries) {
  entries->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error::LastErrno();
  // On success the stream takes over fd, and closedir closes it too.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // Read before close, which can change errno.
    const Error error = Error::LastErrno();
    ::close(fd);
    return error;
  }
  Error error;
  for (;;) {
    // readdir returns null at the end and on failure alike; errno, cleared first, tells them
    // apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) error = Error::LastErrno();
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // The entry's own type: a symbolic link is never followed. A name gone meanwhile is skipped.
    struct stat st;
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries->push_back({entry->d_name, S_ISDIR(st.st_mode), S_ISREG(st.st_mode)});
  }
  ::closedir(dir);
  return error;
}

}  // namespace dos
