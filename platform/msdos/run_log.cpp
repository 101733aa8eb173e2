#include "platform/run_log.h"

#include "platform/msdos/services.h"

namespace platform {

using namespace msdos;

namespace {

SysHandle run_log = kNoHandle;
Error log_failure;  // the first failed write of the log since CopyToRunLog last looked
// DOS keeps no file number: the log is known by the full name DOS makes of its path.
char log_truename[128];

}  // namespace

Error OpenRunLog(std::string_view name, bool append) {
  const std::string path(name);  // its data ends in a NUL
  Regs regs;
  regs.ax = 0x3D01;  // write only
  regs.dx = Offset(path.data());
  Error e = append ? CallDos(regs) : Error::Dos(kFileNotFound);
  if (e.code() == kFileNotFound) {
    regs.ax = 0x3C00;  // CX 0: normal attributes
    e = CallDos(regs);
  }
  if (!e.ok()) return e;
  const std::uint16_t handle = regs.ax;
  regs.bx = handle;
  regs.ax = 0x4202;  // to the end
  regs.cx = 0;
  regs.dx = 0;
  if (e = CallDos(regs); !e.ok()) return e;
  if (!Truename(name, log_truename)) log_truename[0] = '\0';
  run_log = handle;
  return Error();
}

void msdos::NoteRunLogWrite(const Error& result) {
  if (log_failure.ok()) log_failure = result;
}

SysHandle RunLog() {
  return run_log;
}

void CloseRunLog() {
  run_log = kNoHandle;
}

// WriteAll to standard output has copied it already; what is left is to tell how that went.
Error CopyToRunLog(std::string_view) {
  const Error failed = log_failure;
  log_failure = Error();
  return failed;
}

bool IsRunLog(const std::string& name) {
  char full[128];
  if (run_log == kNoHandle || log_truename[0] == '\0' || !Truename(name, full)) return false;
  return std::string_view(full) == std::string_view(log_truename);
}

}  // namespace platform
