// KEYS.COM: types keys for the next program. It puts the keys of its command tail into the
// BIOS keyboard buffer (int 16h AH=05h), where a program run after it reads them as typed.
// The buffer holds 15 keys; more end KEYS with exit code 2, having put the first 15.
//
// Notation (the one blank after the program's name is not a key):
//   any character other than '{'   the character, with its US keyboard scan code
//   {Enter} {Esc} {Bksp} {Tab}     those keys (0D, 1B, 08, 09 with their scan codes)
//   {Space}                        a blank (DOS drops blanks at the end of a command tail)
//   {^X}                           Ctrl and letter X: character X - 40h ({^C} is 03 with the
//                                  scan code of C, as a keyboard gives it)
//   {Up} {Down} {Left} {Right}     the arrows: character 00, scan code 48, 50, 4B, 4D
//   {F1} ... {F10}                 the function keys: character 00, scan code 3B ... 44
//   {HH:SS}                        character HH and scan code SS in hex, for anything else:
//                                  {E0:48} is the grey Up arrow; {7C:2B} is '|', {3C:33} '<',
//                                  {3E:34} '>' and {25:06} '%' (special in a batch line)
// A '{' that does not begin one of these ends KEYS with exit code 1, typing nothing.
#include <cstdint>
#include <string_view>

#include "platform/msdos/runtime/intr.h"
#include "platform/msdos/runtime/runtime.h"

namespace {

struct Key {
  std::uint8_t character;
  std::uint8_t scan;
};

// US keyboard scan codes of the printable characters 20h to 7Eh.
constexpr std::uint8_t kScanCodes[] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C,  // ' '-
    0x34, 0x35, 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27,  // .-;
    0x33, 0x0D, 0x34, 0x35, 0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,  // <-I
    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // J-W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12,  // X-e
    0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F,  // f-s
    0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,                    // t-~
};

std::uint8_t ScanCode(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= 0x20 && byte <= 0x7E ? kScanCodes[byte - 0x20] : 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The key a {name} stands for; false when the name is not one.
bool NamedKey(std::string_view name, Key& key) {
  struct Named {
    std::string_view name;
    Key key;
  };
  static constexpr Named kNamed[] = {
      {"Enter", {0x0D, 0x1C}}, {"Esc", {0x1B, 0x01}},   {"Bksp", {0x08, 0x0E}},
      {"Tab", {0x09, 0x0F}},   {"Space", {0x20, 0x39}}, {"Up", {0x00, 0x48}},
      {"Down", {0x00, 0x50}},  {"Left", {0x00, 0x4B}},  {"Right", {0x00, 0x4D}},
  };
  for (const Named& n : kNamed) {
    if (n.name == name) {
      key = n.key;
      return true;
    }
  }
  if (name.size() == 2 && name[0] == '^') {
    const char letter = static_cast<char>(name[1] & ~0x20);
    if (letter < 'A' || letter > 'Z') return false;
    key = {static_cast<std::uint8_t>(letter - 0x40), ScanCode(letter)};
    return true;
  }
  if ((name.size() == 2 || name.size() == 3) && name[0] == 'F') {
    int number = name[1] - '0';
    if (name.size() == 3) number = number * 10 + (name[2] - '0');
    if (number < 1 || number > 10) return false;
    key = {0x00, static_cast<std::uint8_t>(0x3A + number)};
    return true;
  }
  if (name.size() == 5 && name[2] == ':') {
    const int digits[] = {HexDigit(name[0]), HexDigit(name[1]), HexDigit(name[3]),
                          HexDigit(name[4])};
    for (int d : digits) {
      if (d < 0) return false;
    }
    key = {static_cast<std::uint8_t>(digits[0] * 16 + digits[1]),
           static_cast<std::uint8_t>(digits[2] * 16 + digits[3])};
    return true;
  }
  return false;
}

// Puts one key into the BIOS buffer; false when the buffer is full.
bool Type(Key key) {
  platform::msdos::Regs regs;
  regs.ax = 0x0500;
  regs.cx = static_cast<std::uint16_t>(key.scan << 8 | key.character);
  platform::msdos::Intr(0x16, regs);
  return regs.al() == 0;
}

}  // namespace

int platform::msdos::ProgramMain() {
  std::string_view tail = CommandTail();
  if (!tail.empty() && tail[0] == ' ') tail.remove_prefix(1);
  // Read them all first: a mistake in the notation types nothing.
  Key keys[128];
  int count = 0;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    Key key{static_cast<std::uint8_t>(tail[i]), ScanCode(tail[i])};
    if (tail[i] == '{') {
      const std::size_t close = tail.find('}', i);
      if (close == std::string_view::npos || !NamedKey(tail.substr(i + 1, close - i - 1), key)) {
        WriteStdout("KEYS: bad key notation\r\n");
        return 1;
      }
      i = close;
    }
    keys[count++] = key;
  }
  for (int i = 0; i < count; ++i) {
    if (!Type(keys[i])) {
      WriteStdout("KEYS: keyboard buffer full\r\n");
      return 2;
    }
  }
  return 0;
}
