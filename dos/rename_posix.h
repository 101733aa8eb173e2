// The POSIX side of a rename that never replaces, step by step, behind a seam that a test can
// use to refuse steps as a file system may. Shared by bbsjoin and bbscmd.
//
// Every call works on names in the directory open as `dir_fd` and returns 0 or an errno value.
#pragma once

#include <string>

namespace dos {

class RenameCalls {
 public:
  virtual ~RenameCalls() = default;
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
};

// True for the refusals that mean "this file system does not do that" (EINVAL, ENOSYS,
// EOPNOTSUPP), as opposed to "not here, not now".
bool NotOfferedByFileSystem(int err);

// Renames `from` to `to` without ever overwriting an existing `to`: in one step where the file
// system offers it; else as a second name and the removal of the first; where the file system
// has no second names either, by a check that `to` is free and a plain rename (another program
// that creates `to` between the two loses its file). Returns 0 or an errno value (EEXIST: `to`
// is taken). A failed removal after the second name leaves the file under both names.
int RenameWithoutReplacing(RenameCalls& calls, int dir_fd, const std::string& from,
                           const std::string& to);

}  // namespace dos
