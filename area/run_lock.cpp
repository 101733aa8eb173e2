#include "area/run_lock.h"

#include "area/sites.h"
#include "dos/runerror.h"

namespace reformat {

void LockRunDirectory(dos::DirLock* lock) {
  const dos::Error error = lock->Acquire(".");
  if (error.code() == dos::kLockViolation) {
    dos::RunError(error, site::kLockDirectory, ".", "another run is working in this directory");
  }
  if (!error.ok()) dos::RunError(error, site::kLockDirectory, ".");
}

}  // namespace reformat
