#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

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

namespace {

DirIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Whether open directory `fd` is `id`.
bool Is(int fd, const DirIdentity& id) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && IdentityOf(st) == id;
}

}  // namespace

bool DirectoriesCanBeLinks() {
  return true;
}

Error EnterWalkedDirectory(const std::string& path, std::size_t top_length,
                           const DirIdentity& top_id, const DirIdentity& id, bool* replaced) {
  *replaced = false;
  int fd = ::open(path.substr(0, top_length).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error::LastErrno();
  bool same = Is(fd, top_id);
  // Each name within the directory already checked: a link swapped in anywhere on the way is
  // refused here, not followed, whatever happens to the path meanwhile.
  for (std::size_t at = top_length; same && at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) {
      const int next = ::openat(fd, path.substr(at, end - at).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) {
        const int err = errno;
        ::close(fd);
        // ELOOP: a link; ENOTDIR: a file, or a link on systems that say so.
        if (err != ELOOP && err != ENOTDIR) return Error::FromErrno(err);
        *replaced = true;
        return Error::FromErrno(ELOOP);
      }
      ::close(fd);
      fd = next;
    }
    at = end + 1;
  }
  same = same && Is(fd, id);
  // The current directory is bound to the directory checked, not to its path.
  if (same && ::fchdir(fd) != 0) {
    const Error error = Error::LastErrno();
    ::close(fd);
    return error;
  }
  ::close(fd);
  if (!same) {
    *replaced = true;
    return Error::FromErrno(ELOOP);
  }
  return Error();
}

Error ListDirectory(const std::string& path, std::vector<DirEntry>* entries, DirIdentity* self,
                    KeepEntry keep) {
  entries->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error::LastErrno();
  if (self != nullptr) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const Error error = Error::LastErrno();
      ::close(fd);
      return error;
    }
    *self = IdentityOf(st);
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const Error error = Error::LastErrno();
    ::close(fd);
    return error;
  }
  Error error;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) error = Error::LastErrno();
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // The entry's own type: a symbolic link is never followed. A name gone meanwhile is skipped;
    // one that cannot be looked at (a directory readable but not searchable) fails the whole
    // directory, which is then named with its reason, never passed over in silence.
    struct stat st;
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      error = Error::LastErrno();
      break;
    }
    DirEntry found{entry->d_name, S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
    if (keep == nullptr || keep(found)) entries->push_back(std::move(found));
  }
  ::closedir(dir);
  return error;
}

char PathSeparator() {
  return '/';
}

bool EndsPathPrefix(char c) {
  return c == '/';
}

}  // namespace platform
