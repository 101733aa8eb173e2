// Directories: the current directory, and the subdirectories of a directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// Makes `path` the current directory.
Error ChangeDirectory(const std::string& path);

// The reason line's text for `error`, ChangeDirectory(path)'s failure: where the system cannot
// hold the directory's path (MS-DOS keeps at most 64 characters of it), that limit, else the
// system's text for the error.
std::string ChangeDirectoryReason(const std::string& path, const Error& error);

// Holds on to the current directory as it was when Save was called, so that the program can
// come back to it after ChangeDirectory even when it was renamed meanwhile.
class SavedDirectory {
 public:
  SavedDirectory() = default;
  ~SavedDirectory();
  SavedDirectory(const SavedDirectory&) = delete;
  SavedDirectory& operator=(const SavedDirectory&) = delete;

  // Remembers the current directory.
  Error Save();
  // Makes the remembered directory current again.
  Error Restore() const;

 private:
  struct Handle;
  Handle* handle_ = nullptr;
};

// What tells one directory from another while both exist: on Linux its device and inode, on
// Windows its volume serial number and file index. MS-DOS, which has no links, records none.
struct DirIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const DirIdentity&) const = default;
};

// The separator of directories in a path as this system's users write it ('\\' on MS-DOS and
// Windows, '/' elsewhere).
char PathSeparator();

// Whether a path that ends with `c` needs no separator before a name is appended: a separator
// of this system's (on MS-DOS and Windows '/' as well) or, there, a drive's colon.
bool EndsPathPrefix(char c);

// Whether a link can stand in a directory's place here, so that a directory's identity is
// worth recording (false on MS-DOS).
bool DirectoriesCanBeLinks();

struct DirEntry {
  std::string name;
  bool is_directory = false;  // a directory itself, never a symbolic link to one
  bool is_regular = false;    // an ordinary file itself, never a symbolic link to one
};

// The entries of directory `path` but "." and "..", in the order the system yields them; with
// `keep`, only those it returns true for. An entry that vanished while it was read is left out.
// `*self`, when given, gets the identity of the directory listed.
using KeepEntry = bool (*)(const DirEntry& entry);
Error ListDirectory(const std::string& path, std::vector<DirEntry>* entries,
                    DirIdentity* self = nullptr, KeepEntry keep = nullptr);

// Makes directory `path` current, where `path` is a directory given as it is (its first
// `top_length` bytes) followed by the names of directories below it, separated by '/'. The
// given directory must be `top_id`; each name is then opened within the directory before it
// without following a link (on Windows, a reparse point), and the last must be `id`. Otherwise
// the error is "access denied" and `*replaced` is true: a link or another
// directory stands where a walk found `id` (the current directory may then have moved: the
// caller goes back to where it was). On MS-DOS this is ChangeDirectory(path).
Error EnterWalkedDirectory(const std::string& path, std::size_t top_length,
                           const DirIdentity& top_id, const DirIdentity& id, bool* replaced);

}  // namespace platform
