/*
 * Builds a file's identity from stat data: device and inode tell which file it is, size and
 * modification time help tell its states apart.
 */
#include "dos/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "dos/file.h"

namespace dos {

namespace {

FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.index = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  // Widened before multiplying; 2 s and 5 ns give 2000000005.
  id.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

Error IdentifyFile(const std::string& name, FileIdentity* identity) {
  struct stat st;
  // A symbolic link is identified as itself, not as its target.
  if (::fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Error::LastErrno();
  *identity = FromStat(st);
  return Error();
}

Error File::Identify(FileIdentity* identity) const {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) return Error::LastErrno();
  *identity = FromStat(st);
  return Error();
}

}  // namespace dos
