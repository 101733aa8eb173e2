// The directory operations the commands are made of: the platform layer's, behind its seam
// (platform/dir_calls.h), through which a test refuses some of them as a file system may.
#pragma once

#include "platform/dir_calls.h"

namespace cmdproc {

using DirCalls = platform::DirCalls;

// The system's calls.
DirCalls& SystemCalls();

// Flushes the directory; a file system that does not offer it (EINVAL, ENOTSUP, ENOSYS) is no
// failure. Returns 0 or an errno value.
int SyncDirectoryIfOffered(DirCalls& calls, int dir_fd);

}  // namespace cmdproc
