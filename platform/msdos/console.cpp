#include "platform/console.h"

#include "platform/console/line_editor.h"
#include "platform/console/typed_key.h"
#include "platform/msdos/decisions.h"
#include "platform/msdos/runtime/runtime.h"
#include "platform/msdos/services.h"
#include "platform/runerror.h"

namespace platform {

using namespace msdos;

// The screen and keyboard through the BIOS (int 10h, int 16h), so that redirection changes
// nothing: the teletype call shows every byte as its glyph, acts on CR, LF, BEL and a
// non-erasing backspace, wraps after the last column and scrolls, as ScreenText renders it
// elsewhere.

namespace {

bool open = false;
std::uint8_t page = 0;
std::uint8_t attribute = 0x07;  // found under the cursor when the console was opened
LineEditor editor;

// The BIOS data area: the screen's columns, and its rows less one (0 before the EGA).
constexpr std::uint16_t kColumns = 0x4A;
constexpr std::uint16_t kLastRow = 0x84;

void Show(std::string_view text) {
  for (const char ch : text) {
    Regs regs;
    regs.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<unsigned char>(ch));
    regs.bx = static_cast<std::uint16_t>(page << 8);
    Intr(0x10, regs);
  }
}

[[noreturn]] void EndOnBreak() {
  msdos::DiscardTypedAhead();
  Show("^C\r\n");
  CloseConsole();
  msdos::Exit(255);
}

void CheckBreak() {
  if (msdos::BreakPending()) EndOnBreak();
}

}  // namespace

Error OpenConsole() {
  if (open) return Error();
  msdos::TakeOverBreakAndCriticalErrors();
  Regs regs;
  regs.ax = 0x0F00;  // AL mode, AH columns, BH page
  Intr(0x10, regs);
  if (!KeepsDisplayMode(regs.al())) {
    regs = Regs();
    regs.ax = 0x0003;
    Intr(0x10, regs);
    regs = Regs();
    regs.ax = 0x0F00;
    Intr(0x10, regs);
  }
  page = static_cast<std::uint8_t>(regs.bx >> 8);
  regs = Regs();
  regs.ax = 0x0800;  // the character and attribute under the cursor
  regs.bx = static_cast<std::uint16_t>(page << 8);
  Intr(0x10, regs);
  attribute = ClearingAttribute(regs.ah());
  open = true;
  SetCloseConsoleHook(CloseConsole);
  return Error();
}

void CloseConsole() {
  open = false;
}

Error ClearScreen() {
  Regs regs;
  regs.ax = 0x1003;  // the attribute's top bit is a bright background, not blinking
  regs.bx = 0x0000;
  Intr(0x10, regs);
  const std::uint16_t columns = msdos::PeekWord(msdos::kBiosDataSegment, kColumns);
  std::uint8_t last_row = msdos::PeekByte(msdos::kBiosDataSegment, kLastRow);
  if (last_row == 0) last_row = 24;
  regs = Regs();
  regs.ax = 0x0600;  // scroll the whole window: clear it
  regs.bx = static_cast<std::uint16_t>(attribute << 8);
  regs.cx = 0;
  regs.dx = static_cast<std::uint16_t>(last_row << 8 | ((columns == 0 ? 80 : columns) - 1));
  Intr(0x10, regs);
  regs = Regs();
  regs.ax = 0x0200;
  regs.bx = static_cast<std::uint16_t>(page << 8);
  regs.dx = 0;
  Intr(0x10, regs);
  CheckBreak();
  return Error();
}

Error WriteConsole(std::string_view text) {
  Show(text);
  CheckBreak();
  return Error();
}

Error ReadConsoleLine(std::string* line) {
  for (;;) {
    CheckBreak();
    Regs regs;
    regs.ax = 0x0000;
    Intr(0x16, regs);
    const std::optional<Key> key = KeyFromBios(regs.ax);
    if (!key) continue;  // an extended key, or the empty key of Ctrl-Break (noted already)
    if (key->code == kBreakCharacter) EndOnBreak();
    Error error;
    if (TypeKey(editor, *key, WriteConsole, line, &error)) return error;
  }
}

}  // namespace platform
