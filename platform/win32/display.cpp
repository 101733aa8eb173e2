#include "platform/display.h"

#include <windows.h>

namespace platform {

namespace {

// The OEM code page the console shows listings in, where the display knows it.
CodePage OemCodePage() {
  switch (::GetOEMCP()) {
    case 850:
      return CodePage::k850;
    case 866:
      return CodePage::k866;
    case 1252:
      return CodePage::k1252;
    default:
      return CodePage::k437;
  }
}

}  // namespace

// The console gets every character through its wide-character calls and a redirected log is
// UTF-8 (platform/win32/write_all.cpp): the display always takes UTF-8.
TextDisplay SystemTextDisplay(CodePage page) {
  TextDisplay display;
  display.utf8_out = true;
  display.guess_utf8 = page == CodePage::kAuto;
  display.page = page == CodePage::kAuto ? OemCodePage() : page;
  return display;
}

// Names are UTF-8 whatever --codepage says of the listings: never read through a code page.
std::string ShowName(std::string_view name) {
  TextDisplay names;
  names.utf8_out = true;
  names.page = CodePage::kUtf8;
  std::string out;
  ShownChars chars(name, true, &names);
  for (int columns = 0; chars.Next(&out, &columns);) {
  }
  return out;
}

// The console's screen takes UTF-8 here (platform/win32/console.cpp).
void AppendShownName(std::string* out, std::string_view name) {
  *out += ShowName(name);
}

std::string ShowNameOnConsole(std::string_view name) {
  return ShowName(name);
}

std::size_t ShownNameColumns(std::string_view shown) {
  std::size_t columns = 0;
  for (const char c : shown) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

bool OutputTakesColour() {
  return false;
}

int OutputColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 80;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns < 20 ? 80 : columns;
}

}  // namespace platform
