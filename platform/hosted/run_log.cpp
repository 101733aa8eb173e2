/*
 * Keeps the run's one log handle in a variable the functions here share, with kNoHandle standing
 * for no log.
 */
#include "platform/run_log.h"

#include "platform/hosted/log_file.h"

namespace platform {

namespace {

SysHandle run_log = kNoHandle;

}  // namespace

Error OpenRunLog(std::string_view name, bool append) {
  return OpenLogFile(std::string(name), append, &run_log);
}

SysHandle RunLog() {
  return run_log;
}

void CloseRunLog() {
  run_log = kNoHandle;
}

Error CopyToRunLog(std::string_view text) {
  // With no log open, copying succeeds and writes nothing.
  return run_log == kNoHandle ? Error() : WriteAll(run_log, text);
}

bool IsRunLog(const std::string& name) {
  return run_log != kNoHandle && IsLogFile(run_log, name);
}

}  // namespace platform
