#include "platform/exec.h"

#include "platform/msdos/decisions.h"
#include "platform/msdos/file_blocks.h"
#include "platform/msdos/services.h"

namespace platform {

using namespace msdos;

namespace {

// The EXEC parameter block (4Bh AL=00h): the environment to give (0: this program's own), and
// far pointers to the command tail and the two FCBs DOS copies into the new program's PSP.
struct [[gnu::packed]] ExecBlock {
  std::uint16_t environment;
  std::uint16_t tail_offset, tail_segment;
  std::uint16_t fcb1_offset, fcb1_segment;
  std::uint16_t fcb2_offset, fcb2_segment;
};

// An unopened FCB naming no file: drive 0 (current), blank name and extension.
struct [[gnu::packed]] BlankFcb {
  std::uint8_t drive = 0;
  char name[11] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::uint8_t rest[25] = {};
};

}  // namespace

Error Execute(const std::string& path, std::string_view tail, int* exit_status) {
  const std::optional<std::string> block = CommandTailBlock(tail);
  if (!block) return Error::Dos(kInvalidFormat);
  const std::string program = msdos::Asciiz(path);
  BlankFcb fcb1, fcb2;
  const std::uint16_t segment = OwnSegment();
  ExecBlock exec{0, Offset(block->data()), segment, Offset(&fcb1), segment, Offset(&fcb2), segment};
  // Ctrl-C and critical errors in the program run stay with this program's handlers, which
  // only note them: the replacement is never cut off halfway.
  if (Error e = FreeFileBlocks(); !e.ok()) return e;
  Regs regs;
  regs.ax = 0x4B00;
  regs.dx = Offset(program.data());
  regs.bx = Offset(&exec);
  if (Error e = CallDos(regs); !e.ok()) return e;
  regs = Regs();
  regs.ax = 0x4D00;  // its exit code (AL) and how it ended (AH)
  msdos::Intr(0x21, regs);
  *exit_status = regs.al();
  return Error();
}

Error CommandProcessorCanWorkHere(std::size_t) {
  return Error();
}

}  // namespace platform
