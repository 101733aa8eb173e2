#include "platform/write_all.h"

#include "platform/msdos/services.h"
#include "platform/run_log.h"

namespace platform {

using namespace msdos;

Error WriteAll(SysHandle handle, std::string_view bytes) {
  // Standard output is where every line of a batch run goes here, reasons included: the run's
  // own log gets each first, the copy CopyToRunLog makes elsewhere, and CopyToRunLog tells of
  // its failure.
  if (handle == 1 && RunLog() != kNoHandle) NoteRunLogWrite(WriteAll(RunLog(), bytes));
  // DOS takes at most FFFFh bytes a call; a count of 0 would cut a file at its position.
  constexpr std::size_t kMaxCall = 0xFFF0;
  while (!bytes.empty()) {
    Regs regs;
    regs.ax = 0x4000;
    regs.bx = static_cast<std::uint16_t>(handle);
    regs.cx = static_cast<std::uint16_t>(bytes.size() < kMaxCall ? bytes.size() : kMaxCall);
    regs.dx = Offset(bytes.data());
    if (Error e = CallDos(regs); !e.ok()) return e;
    if (regs.ax == 0) return Error::Dos(kDiskWrite);
    bytes.remove_prefix(regs.ax);
  }
  return Error();
}

SysHandle StandardOutput() {
  return 1;
}

SysHandle StandardError() {
  return 2;
}

SysHandle MessageOutput() {
  return StandardOutput();
}

const char* LineEnd() {
  return "\r\n";
}

}  // namespace platform
