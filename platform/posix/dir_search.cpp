#include "platform/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/error.h"

namespace platform {

struct DirSearch::Handle {
  DIR* dir;
};

void DirSearch::End() {
  if (handle_ == nullptr) return;
  closedir(handle_->dir);
  delete handle_;
  handle_ = nullptr;
}

int DirSearch::FindFirst(std::string_view base) {
  Restart(base);
  DIR* dir = opendir(".");
  if (dir == nullptr) {
    error_ = Error::LastErrno();
    return error_.code();
  }
  handle_ = new Handle{dir};
  return FindNext();
}

int DirSearch::FindNext() {
  if (handle_ == nullptr) return kNoMoreFiles;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(handle_->dir);
    if (entry == nullptr) {
      const int err = errno;
      End();
      if (err == 0) return kNoMoreFiles;
      error_ = Error::FromErrno(err);
      return error_.code();
    }
    if (!MatchesBaseAnyExtension(base_, entry->d_name)) continue;
    // The entry's own type, not its target's: a link is not an ordinary file. A file that
    // vanished since the directory was read is simply not found; one that cannot be looked at
    // fails the search, since the deletion would take a listing passed over.
    struct stat st;
    if (fstatat(dirfd(handle_->dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const int err = errno;
      if (err == ENOENT) continue;
      End();
      error_ = Error::FromErrno(err);
      return error_.code();
    }
    if (!S_ISREG(st.st_mode)) continue;
    name_ = entry->d_name;
    return 0;
  }
}

// A directory that cannot be opened gives the same empty list as one without a match.
std::vector<std::string> LinksNamed(std::string_view base) {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    if (!MatchesBaseAnyExtension(base, entry->d_name)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      names.push_back(entry->d_name);
    }
  }
  closedir(dir);
  return names;
}

bool NamesAreOne(std::string_view a, std::string_view b) {
  return a == b;
}

}  // namespace platform
