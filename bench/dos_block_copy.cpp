// BCOPY.COM: BCOPY FROM TO copies a file in 32 KiB blocks through int 21h (open, create, read,
// write, close), the least any DOS program pays to read a file and write it again; the DOSBox
// benchmark (bench/dosbox_join) times BBSJOIN.EXE against it. BCOPY /SCAN FROM TO also finds
// every CR in each block with memchr, the least a program pays that looks for line ends.
// Exit code 0, or DOS's error code.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/intr_msdos.h"
#include "dos/runtime_msdos.h"

using dos::msdos::Intr;
using dos::msdos::Offset;
using dos::msdos::Regs;

namespace {

constexpr std::uint16_t kBlock = 32 * 1024;
char block[kBlock];
volatile std::uint32_t line_ends;  // kept, so that the scan is not optimised away

std::string Word(std::string_view& tail) {
  while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
  std::size_t end = 0;
  while (end < tail.size() && tail[end] != ' ') ++end;
  std::string word(tail.substr(0, end));
  tail.remove_prefix(end);
  return word + '\0';
}

// Runs int 21h; on failure ends the program with DOS's error code.
Regs Dos(Regs regs) {
  Intr(0x21, regs);
  if (regs.carry()) dos::msdos::Terminate(regs.ax);
  return regs;
}

}  // namespace

int dos::msdos::ProgramMain() {
  std::string_view tail = CommandTail();
  std::string from = Word(tail);
  const bool scan = from == std::string("/SCAN") + '\0';
  if (scan) from = Word(tail);
  const std::string to = Word(tail);
  if (from.size() < 2 || to.size() < 2) return 1;
  Regs regs;
  regs.ax = 0x3D00;
  regs.dx = Offset(from.data());
  const std::uint16_t in = Dos(regs).ax;
  regs = Regs();
  regs.ax = 0x3C00;
  regs.dx = Offset(to.data());
  const std::uint16_t out = Dos(regs).ax;
  for (;;) {
    regs = Regs();
    regs.ax = 0x3F00;
    regs.bx = in;
    regs.cx = kBlock;
    regs.dx = Offset(block);
    const std::uint16_t got = Dos(regs).ax;
    if (got == 0) break;
    if (scan) {
      const char* at = block;
      const char* end = block + got;
      while (const void* found = memchr(at, '\r', static_cast<std::size_t>(end - at))) {
        line_ends = line_ends + 1;
        at = static_cast<const char*>(found) + 1;
      }
    }
    regs = Regs();
    regs.ax = 0x4000;
    regs.bx = out;
    regs.cx = got;
    regs.dx = Offset(block);
    if (Dos(regs).ax != got) return 101;  // disk full
  }
  for (const std::uint16_t handle : {in, out}) {
    regs = Regs();
    regs.ax = 0x3E00;
    regs.bx = handle;
    Dos(regs);
  }
  return 0;
}
