#include "cmdproc/dir_calls.h"

#include <unistd.h>

#include <cerrno>

namespace cmdproc {

int DirCalls::SyncDirectory(int dir_fd) {
  return ::fsync(dir_fd) == 0 ? 0 : errno;
}

DirCalls& SystemCalls() {
  static DirCalls calls;
  return calls;
}

int SyncDirectoryIfOffered(DirCalls& calls, int dir_fd) {
  const int synced = calls.SyncDirectory(dir_fd);
  return dos::NotOfferedByFileSystem(synced) ? 0 : synced;
}

}  // namespace cmdproc
