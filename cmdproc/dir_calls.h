// The directory operations the commands are made of, behind one seam: the system's own calls,
// or a test's that refuse some of them as a file system may. The renaming steps are the
// platform layer's (dos/rename_posix.h), shared with bbsjoin.
//
// Every call works on names in the directory open as `dir_fd` and returns 0 or an errno value.
#pragma once

#include <string>

#include "dos/rename_posix.h"

namespace cmdproc {

class DirCalls : public dos::RenameCalls {
 public:
  // Flushes the directory's entries to stable storage.
  virtual int SyncDirectory(int dir_fd);
};

// The system's calls.
DirCalls& SystemCalls();

// Flushes the directory; a file system that does not offer it (EINVAL, ENOTSUP, ENOSYS) is no
// failure. Returns 0 or an errno value.
int SyncDirectoryIfOffered(DirCalls& calls, int dir_fd);

}  // namespace cmdproc
