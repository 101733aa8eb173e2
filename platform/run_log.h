// Batch mode's own log file (--log=FILE): opened by the program itself, so that a program that
// never started leaves none, and every line the run writes goes there too, in order.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/write_all.h"

namespace platform {

// Opens `name` for writing at its end, created when missing and, unless `append`, cut to zero
// length first; others may read it meanwhile. Ok, or the open's error; the file is the run's
// log from then on.
Error OpenRunLog(std::string_view name, bool append);

// The run's log, or kNoHandle before OpenRunLog or after CloseRunLog.
SysHandle RunLog();

// Takes the run's log out of use (after its own write failed); the file stays open.
void CloseRunLog();

// Puts `text`, just written to StandardOutput() or MessageOutput(), into the run's log too: ok
// without a log. On MS-DOS, where both are standard output, WriteAll to standard output copies
// into the log itself (so that no caller's code is spent on it), and this only returns the
// failure of such a copy since the last call.
Error CopyToRunLog(std::string_view text);

// Whether `name` in the current directory is the run's log (never without one).
bool IsRunLog(const std::string& name);

}  // namespace platform
