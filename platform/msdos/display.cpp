#include "platform/display.h"

namespace platform {

// The console and TYPE show the code page's glyph of every byte from 0x80 up: as it is.

TextDisplay SystemTextDisplay(CodePage) {
  return {};
}

bool OutputTakesColour() {
  return false;
}

int OutputColumns() {
  return 80;
}

std::string ShowOnConsole(std::string_view text) {
  return ShowText(text);
}

namespace display_side {

bool LineIsUtf8(std::string_view, bool, const TextDisplay&) {
  return false;
}

int AppendHigh(std::string_view text, std::size_t* pos, bool, const TextDisplay&,
               std::string* out) {
  *out += text[(*pos)++];
  return 1;
}

}  // namespace display_side

}  // namespace platform
