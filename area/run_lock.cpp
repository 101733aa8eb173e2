#include "area/run_lock.h"

#include "area/sites.h"
#include "platform/runerror.h"

namespace reformat {

void LockRunDirectory(platform::DirLock* lock) {
  const platform::Error error = lock->Acquire(".");
  if (error.code() == platform::kLockViolation) {
    platform::RunError(error, site::kLockDirectory, ".",
                       "another run is working in this directory");
  }
  if (!error.ok()) platform::RunError(error, site::kLockDirectory, ".");
}

}  // namespace reformat
