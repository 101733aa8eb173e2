// Directory search (find first, find next) over the current directory for the ordinary files
// named BASE.* : the name BASE itself or BASE followed by a dot and anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

// Search status when no further file matches (the DOS "no more files").
inline constexpr int kNoMoreFiles = 18;

// True when `name` is `base` or begins with `base` + ".", letters a to z compared without
// regard to case.
bool MatchesBaseAnyExtension(std::string_view base, std::string_view name);

// Whether names `a` and `b` name the same entry of one directory: the same bytes, or where the
// system ignores letter case (Windows, MS-DOS), the same but for the case of letters a to z.
bool NamesAreOne(std::string_view a, std::string_view b);

// The names of the symbolic links in the current directory named `base`.* (on Windows: the
// reparse points that are no directories), which DirSearch never finds; none on MS-DOS. A
// directory that cannot be read gives none: the search reports that.
std::vector<std::string> LinksNamed(std::string_view base);

class DirSearch {
 public:
  DirSearch() = default;
  ~DirSearch();
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  // Starts a search of the current directory for regular files named `base`.* and finds the
  // first. Returns 0 when one was found (name() holds it), else a non-zero status. Symbolic
  // links, directories, devices, FIFOs and sockets are never found.
  int FindFirst(std::string_view base);
  // Finds the next such file, in the order the directory yields them; 0 when found. A search
  // that fails or ends returns non-zero from then on.
  int FindNext();

  // The name of the file last found, as the directory stores it.
  const std::string& name() const { return name_; }
  // Why the search ended: ok when no further file matched, else the failure that stopped it
  // (the directory could not be opened or read), so a caller can tell the two apart.
  const Error& error() const { return error_; }

 private:
  // The system's open search; null when none is under way.
  struct Handle;

  void End();
  // Ends the search under way, if any, and sets up one for `base`, with no error yet.
  void Restart(std::string_view base);

  Handle* handle_ = nullptr;
  std::string base_;
  std::string name_;
  Error error_;
};

}  // namespace platform
