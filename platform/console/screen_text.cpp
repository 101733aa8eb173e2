#include "platform/console/screen_text.h"

#include "platform/console/cp437.h"

namespace platform {

ScreenText::ScreenText(int width) : width_(width < 1 ? 1 : width) {}

void ScreenText::Render(std::string_view text, std::string* out) {
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (byte) {
      case '\r':
        *out += '\r';
        column_ = 0;
        break;
      case '\n':  // down one line, same column; the terminal scrolls on the bottom line
      case '\a':
        *out += ch;
        break;
      case '\b':
        // In the first column there is nowhere to go; sending it could wrap back on some
        // terminals and put them out of step with the column kept here.
        if (column_ > 0) {
          *out += '\b';
          --column_;
        }
        break;
      default:
        if (byte >= 0x20 && byte < 0x7F) {
          *out += ch;
        } else {
          AppendCp437Glyph(byte, out);
        }
        // Wrapping at once, as the DOS screen does, rather than on the next glyph as a
        // terminal would: a full line followed by CR LF then leaves an empty line.
        if (++column_ == width_) {
          *out += "\r\n";
          column_ = 0;
        }
        break;
    }
  }
}

}  // namespace platform
