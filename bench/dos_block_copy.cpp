// BCOPY.COM: BCOPY FROM TO copies a file in 24 KiB blocks through int 21h (open, create, read,
// write, close), the least any DOS program pays to read a file and write it again; the DOSBox
// benchmark (bench/dosbox_join) times BBSJOIN.EXE against it. BCOPY /SCAN FROM TO also finds
// every CR in each block with memchr, the least a program pays that looks for line ends.
// BCOPY /JOIN FROM TO also moves each line found so into an output block with memcpy and
// writes that block when full: the least a join pays, which reads and moves every byte once.
// BCOPY /2K ... reads and writes 2 KiB blocks instead (with /SCAN or /JOIN after it): what a
// smaller block costs in DOS calls. Exit code 0, or DOS's error code.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/msdos/runtime/intr.h"
#include "platform/msdos/runtime/runtime.h"

using platform::msdos::Intr;
using platform::msdos::Offset;
using platform::msdos::Regs;

namespace {

constexpr std::uint16_t kBlock = 24 * 1024;  // two blocks must fit the .COM's one segment
char block[kBlock];
char out_block[kBlock];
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
  if (regs.carry()) platform::msdos::Terminate(regs.ax);
  return regs;
}

// Writes `size` bytes at `data` to `handle`; false when the disk is full.
bool Write(std::uint16_t handle, const char* data, std::uint16_t size) {
  Regs regs;
  regs.ax = 0x4000;
  regs.bx = handle;
  regs.cx = size;
  regs.dx = Offset(data);
  return Dos(regs).ax == size;
}

}  // namespace

int platform::msdos::ProgramMain() {
  std::string_view tail = CommandTail();
  std::string from = Word(tail);
  const bool small = from == std::string("/2K") + '\0';
  if (small) from = Word(tail);
  const std::uint16_t block_size = small ? 2048 : kBlock;
  const bool scan = from == std::string("/SCAN") + '\0';
  const bool join = from == std::string("/JOIN") + '\0';
  if (scan || join) from = Word(tail);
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
  std::uint16_t pending = 0;  // bytes waiting in out_block (/JOIN)
  for (;;) {
    regs = Regs();
    regs.ax = 0x3F00;
    regs.bx = in;
    regs.cx = block_size;
    regs.dx = Offset(block);
    const std::uint16_t got = Dos(regs).ax;
    if (got == 0) break;
    if (scan || join) {
      const char* at = block;
      const char* end = block + got;
      for (;;) {
        const void* found = memchr(at, '\r', static_cast<std::size_t>(end - at));
        const char* line_end = found ? static_cast<const char*>(found) + 1 : end;
        if (found) line_ends = line_ends + 1;
        if (join) {
          // A line may straddle the output block's end: what fits now, the rest after a write.
          while (at != line_end) {
            const std::uint16_t room = static_cast<std::uint16_t>(block_size - pending);
            const std::uint16_t size = static_cast<std::uint16_t>(line_end - at);
            const std::uint16_t take = size < room ? size : room;
            memcpy(out_block + pending, at, take);
            pending = static_cast<std::uint16_t>(pending + take);
            at += take;
            if (pending == block_size) {
              if (!Write(out, out_block, pending)) return 101;
              pending = 0;
            }
          }
        }
        if (!found) break;
        at = line_end;
      }
    }
    if (!join && !Write(out, block, got)) return 101;  // disk full
  }
  if (join && pending != 0 && !Write(out, out_block, pending)) return 101;
  for (const std::uint16_t handle : {in, out}) {
    regs = Regs();
    regs.ax = 0x3E00;
    regs.bx = handle;
    Dos(regs);
  }
  return 0;
}
