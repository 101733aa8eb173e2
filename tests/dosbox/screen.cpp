// SCREEN.COM: writes the text of the screen to the file named on its command tail, for tests
// to read back. The first line is "cursor ROW COL" (0-based, the visible page's cursor from
// the BIOS data area); then one line per screen row: its characters only (attributes
// dropped), trailing blanks trimmed, CR LF after each. The width comes from 0040:004A, the
// row count from 0040:0084 + 1 (25 when that is 0), the visible page's start from 0040:004E.
// Exit code 0, or 1 when the file cannot be written.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/msdos/runtime/intr.h"
#include "platform/msdos/runtime/runtime.h"

namespace {

using platform::msdos::kBiosDataSegment;
using platform::msdos::PeekByte;
using platform::msdos::PeekWord;

std::string Decimal(unsigned value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

// DOS call on handle or name; false on carry.
bool Call(platform::msdos::Regs& regs) {
  platform::msdos::Intr(0x21, regs);
  return !regs.carry();
}

bool WriteFile(const std::string& name, const std::string& text) {
  const std::string path = name + '\0';
  platform::msdos::Regs regs;
  regs.ax = 0x3C00;  // create or truncate
  regs.dx = platform::msdos::Offset(path.data());
  if (!Call(regs)) return false;
  const std::uint16_t handle = regs.ax;
  regs = {};
  regs.ax = 0x4000;
  regs.bx = handle;
  regs.cx = static_cast<std::uint16_t>(text.size());
  regs.dx = platform::msdos::Offset(text.data());
  const bool written = Call(regs) && regs.ax == text.size();
  regs = {};
  regs.ax = 0x3E00;
  regs.bx = handle;
  return Call(regs) && written;
}

}  // namespace

int platform::msdos::ProgramMain() {
  std::string_view name = CommandTail();
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) {
    WriteStdout("SCREEN: no file name\r\n");
    return 1;
  }
  const unsigned columns = PeekWord(kBiosDataSegment, 0x4A);
  unsigned rows = PeekByte(kBiosDataSegment, 0x84) + 1u;
  if (rows == 1) rows = 25;
  const unsigned page = PeekByte(kBiosDataSegment, 0x62);
  const std::uint16_t cursor = PeekWord(kBiosDataSegment, 0x50 + 2 * (page & 7));
  const std::uint16_t start = PeekWord(kBiosDataSegment, 0x4E);
  // Mode 7 is the monochrome adapter's text mode, at B000h.
  const std::uint16_t video = PeekByte(kBiosDataSegment, 0x49) == 7 ? 0xB000 : kColourTextSegment;

  std::string text = "cursor " + Decimal(cursor >> 8) + " " + Decimal(cursor & 0xFF) + "\r\n";
  text.reserve(text.size() + rows * (columns + 2));
  for (unsigned row = 0; row < rows; ++row) {
    const std::size_t line_start = text.size();
    for (unsigned column = 0; column < columns; ++column) {
      const auto offset = static_cast<std::uint16_t>(start + 2 * (row * columns + column));
      text += static_cast<char>(PeekByte(video, offset));
    }
    while (text.size() > line_start && (text.back() == ' ' || text.back() == '\0')) {
      text.pop_back();
    }
    text += "\r\n";
  }
  if (!WriteFile(std::string(name), text)) {
    WriteStdout("SCREEN: cannot write the file\r\n");
    return 1;
  }
  return 0;
}
