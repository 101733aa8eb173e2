/*
 * Takes the current directory's lock for a run and words the two outcomes a user is told about.
 */
#include "area/run_lock.h"

#include "area/sites.h"
#include "platform/runerror.h"

namespace bbsjoin {

bool LockRunDirectory(platform::DirLock* lock) {
  const platform::Error error = lock->Acquire(".");
  // Tested before the general failure below, which would report the same error without saying that
  // another run is the cause.
  if (error.code() == platform::kLockViolation) {
    platform::RunError(error, site::kLockDirectory, ".",
                       "another run is working in this directory");
  }
  if (!error.ok()) platform::RunError(error, site::kLockDirectory, ".");
  return lock->taken_over();
}

std::string StaleLockLine() {
  static_assert(platform::kStaleLockHours == 12, "the line names the age");
  return "Lock taken over: BBSJOIN.LCK was 12 hours old or more, left by a run that never ended";
}

}  // namespace bbsjoin
