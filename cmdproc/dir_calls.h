// The directory operations the commands are made of, behind one seam: the system's own calls,
// or a test's that refuse some of them as a file system may.
//
// Every call works on names in the directory open as `dir_fd` and returns 0 or an errno value.
#pragma once

#include <string>

namespace cmdproc {

class DirCalls {
 public:
  virtual ~DirCalls() = default;
  // Renames `from` to `to` in one step that fails with EEXIST when `to` exists.
  virtual int RenameNoReplace(int dir_fd, const std::string& from, const std::string& to);
  // Makes `to` a second name of `from`'s file; EEXIST when `to` exists.
  virtual int Link(int dir_fd, const std::string& from, const std::string& to);
  // Removes the name `name`.
  virtual int Unlink(int dir_fd, const std::string& name);
  // Renames `from` to `to`, replacing whatever `to` names.
  virtual int Rename(int dir_fd, const std::string& from, const std::string& to);
  // 0 when something (of any kind, a symbolic link not followed) stands at `name`.
  virtual int Exists(int dir_fd, const std::string& name);
  // Flushes the directory's entries to stable storage.
  virtual int SyncDirectory(int dir_fd);
};

// The system's calls.
DirCalls& SystemCalls();

// Renames `from` to `to` without ever overwriting an existing `to`: in one step where the file
// system offers it; else as a second name and the removal of the first; where the file system
// has no second names either, by a check that `to` is free and a plain rename (another program
// that creates `to` between the two loses its file). Returns 0 or an errno value (EEXIST: `to`
// is taken). A failed removal after the second name leaves the file under both names.
int RenameWithoutReplacing(DirCalls& calls, int dir_fd, const std::string& from,
                           const std::string& to);

// Flushes the directory; a file system that does not offer it (EINVAL, ENOTSUP, ENOSYS) is no
// failure. Returns 0 or an errno value.
int SyncDirectoryIfOffered(DirCalls& calls, int dir_fd);

}  // namespace cmdproc
