/*
 * Shares one lazily built set of directory calls and flushes directories through the set a caller
 * passes.
 */
#include "cmdproc/dir_calls.h"

namespace cmdproc {

DirCalls& SystemCalls() {
  static DirCalls calls;
  return calls;
}

int SyncDirectoryIfOffered(DirCalls& calls, int dir_fd) {
  const int synced = calls.SyncDirectory(dir_fd);
  return platform::NotOfferedByFileSystem(synced) ? 0 : synced;
}

}  // namespace cmdproc
