#include "dos/dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "dos/error.h"

namespace dos {

namespace {

char UpperCase(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

bool MatchesBaseAnyExtension(std::string_view base, std::string_view name) {
  if (name.size() < base.size()) return false;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (UpperCase(name[i]) != UpperCase(base[i])) return false;
  }
  return name.size() == base.size() || name[base.size()] == '.';
}

DirSearch::~DirSearch() {
  End();
}

void DirSearch::End() {
  if (dir_ != nullptr) closedir(dir_);
  dir_ = nullptr;
}

int DirSearch::FindFirst(std::string_view base) {
  End();
  base_ = base;
  error_ = Error();
  dir_ = opendir(".");
  if (dir_ == nullptr) {
    error_ = Error::LastErrno();
    return error_.code();
  }
  return FindNext();
}

int DirSearch::FindNext() {
  if (dir_ == nullptr) return kNoMoreFiles;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir_);
    if (entry == nullptr) {
      const int err = errno;
      End();
      if (err == 0) return kNoMoreFiles;
      error_ = Error::FromErrno(err);
      return error_.code();
    }
    if (!MatchesBaseAnyExtension(base_, entry->d_name)) continue;
    // The entry's own type, not its target's: a link is not an ordinary file. A file that
    // vanished since the directory was read is simply not found.
    struct stat st;
    if (fstatat(dirfd(dir_), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    name_ = entry->d_name;
    return 0;
  }
}

}  // namespace dos
