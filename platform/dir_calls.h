// Calls on the names in one directory, open as `dir_fd`, behind a seam that a test can use to
// refuse steps as a file system may: the rename that never replaces, and what the command
// processor's deletions and renames are made of. The POSIX side alone has them.
//
// Every call that returns an int returns 0 or an errno value unless it says otherwise.
#pragma once

#include <string>
#include <vector>

namespace platform {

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

// True for the refusals that mean "this file system does not do that" (EINVAL, ENOSYS,
// EOPNOTSUPP), as opposed to "not here, not now".
bool NotOfferedByFileSystem(int err);

// Renames `from` to `to` without ever overwriting an existing `to`: in one step where the file
// system offers it; else as a second name and the removal of the first; where the file system
// has no second names either, by a check that `to` is free and a plain rename (another program
// that creates `to` between the two loses its file). Returns 0 or an errno value (EEXIST: `to`
// is taken). A failed removal after the second name leaves the file under both names.
int RenameWithoutReplacing(DirCalls& calls, int dir_fd, const std::string& from,
                           const std::string& to);

// The names in the directory but "." and "..", sorted in byte order, from one reading of it;
// false when it cannot be read.
bool ListNames(int dir_fd, std::vector<std::string>* names);

// Whether `name` in the directory is a regular file (a symbolic link is not followed).
bool IsRegularFile(int dir_fd, const std::string& name);

// Opens directory `path` for the calls above; the descriptor, or -1.
int OpenDirectory(const std::string& path);

// Creates `path` for writing, cut to zero length when it exists (as a shell's redirection
// does); the descriptor, or -1.
int CreateOutputFile(const std::string& path);

// Closes a descriptor that OpenDirectory or CreateOutputFile gave.
int CloseDescriptor(int fd);

}  // namespace platform
