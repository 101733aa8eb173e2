#include "platform/console/screen_text.h"

#include "platform/console/cp437.h"

namespace platform {

namespace {

// The length of the UTF-8 character at text[at], 0 where none begins there.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  if (c < 0xC2 || c > 0xF4 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

ScreenText::ScreenText(int width, bool utf8_names)
    : width_(width < 1 ? 1 : width), utf8_names_(utf8_names) {}

void ScreenText::Render(std::string_view text, std::string* out) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char ch = text[at];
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
        } else if (const std::size_t n = utf8_names_ ? Utf8Length(text, at) : 0; n > 0) {
          out->append(text, at, n);
          at += n - 1;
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
