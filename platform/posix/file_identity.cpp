/*
 * Reads the identity and times of a directory entry or an open file, and tells whether a name is a
 * file the run itself writes to. The lookups made here by name do not follow a symbolic link, so a
 * link is described as itself. IdentifyFile and File::Identify both fill their result through
 * FromStat, so a name and an open handle can be compared field by field.
 */
#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/run_log.h"
#include "platform/write_all.h"

namespace platform {

namespace {

FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.index = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  // Widened before the multiplication, which a 32-bit time_t would overflow: 2 s and 5 ns give
  // 2000000005.
  id.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

Error IdentifyFile(const std::string& name, FileIdentity* identity) {
  struct stat st;
  if (::fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Error::LastErrno();
  *identity = FromStat(st);
  return Error();
}

Error FileTimesOf(const std::string& name, FileTimes* times) {
  const auto ns = [](const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  struct statx stx;
  if (::statx(AT_FDCWD, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_CTIME | STATX_BTIME,
              &stx) == 0) {
    times->modified_ns = ns(stx.stx_mtime);
    times->changed_ns = ns(stx.stx_ctime);
    // Many file systems keep no birth time; some report it without being asked.
    times->born_ns = (stx.stx_mask & STATX_BTIME) != 0 ? ns(stx.stx_btime) : 0;
    return Error();
  }
  // Only a system without statx goes on to the older call; a missing name, for one, is reported at
  // once.
  if (errno != ENOSYS) return Error::LastErrno();
  struct stat st;
  if (::fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Error::LastErrno();
  times->modified_ns = FromStat(st).modified_ns;
  times->changed_ns =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  times->born_ns = 0;
  return Error();
}

bool IsRunOutput(const std::string& name) {
  if (IsRunLog(name)) return true;
  struct stat st;
  if (::fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  for (const SysHandle handle : {StandardOutput(), StandardError()}) {
    struct stat out;
    // An inode number is unique only within its device, so both must match. A closed standard
    // stream fails fstat and is passed over.
    if (::fstat(static_cast<int>(handle), &out) == 0 && out.st_dev == st.st_dev &&
        out.st_ino == st.st_ino) {
      return true;
    }
  }
  return false;
}

Error MarkWrittenNow(const std::string& name) {
  // The first entry is the access time, left alone; the second is the modification time.
  const struct timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  if (::utimensat(AT_FDCWD, name.c_str(), now, AT_SYMLINK_NOFOLLOW) != 0) {
    return Error::LastErrno();
  }
  return Error();
}

Error File::Identify(FileIdentity* identity) const {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) return Error::LastErrno();
  *identity = FromStat(st);
  return Error();
}

}  // namespace platform
