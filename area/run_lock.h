// One run per directory.
#pragma once

#include <string>

#include "platform/dir_lock.h"

namespace bbsjoin {

// Takes `lock` on the current directory for the rest of the run, or ends the program with the
// failure report: another run holds it (a lock violation), or the directory cannot be opened.
// A file system without locks lets the run go on unlocked. True when a stale lock was taken
// over (StaleLockLine says so).
bool LockRunDirectory(platform::DirLock* lock);

// The line, without line end, that tells a stale lock was taken over.
std::string StaleLockLine();

}  // namespace bbsjoin
