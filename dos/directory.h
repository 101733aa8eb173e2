// Directories: the current directory, and the subdirectories of a directory.
#pragma once

#include <string>
#include <vector>

#include "dos/error.h"

namespace dos {

// Makes `path` the current directory.
Error ChangeDirectory(const std::string& path);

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

struct DirEntry {
  std::string name;
  bool is_directory = false;  // a directory itself, never a symbolic link to one
  bool is_regular = false;    // an ordinary file itself, never a symbolic link to one
};

// The entries of directory `path` but "." and "..", in the order the system yields them. An
// entry that vanished while it was read is left out.
Error ListDirectory(const std::string& path, std::vector<DirEntry>* entries);

}  // namespace dos
