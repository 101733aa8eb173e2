// An exclusive lock on a directory, so that only one run at a time works in it.
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/write_all.h"

namespace platform {

// A lock file older than this was left by a run that never ended (MS-DOS, where the lock is a
// file that a crash or a reset leaves behind): no run lasts half a day.
inline constexpr int kStaleLockHours = 12;

// Held from Acquire until Release, destruction, or the end of the process in any way: the
// system then releases it, so no lock file is written and nothing is left to clean up.
// Programs the process runs do not inherit it.
class DirLock {
 public:
  DirLock() = default;
  ~DirLock();
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

  // Locks directory `path`. ok when the lock is held, and also when the file system does not
  // offer locks at all (held() is false then); kLockViolation when another holder has it; else
  // the error of opening the directory. A lock file kStaleLockHours old or more (its time
  // that far from the clock either way) is taken over: taken_over() then says so.
  Error Acquire(const std::string& path);
  // Gives the lock up; nothing when none is held.
  void Release();

  // Whether the lock is held.
  bool held() const { return handle_ != kNoHandle; }
  // Whether the last Acquire took over a stale lock file.
  bool taken_over() const { return taken_over_; }

 private:
  SysHandle handle_ = kNoHandle;
  bool taken_over_ = false;
};

}  // namespace platform
