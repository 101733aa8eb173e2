#include "platform/display.h"

#include <cstdint>

#include "platform/directory.h"
#include "platform/runerror.h"

namespace platform {

namespace {

TextDisplay display;

}  // namespace

void SetTextDisplay(const TextDisplay& d) {
  display = d;
}

void AppendEscape(unsigned char c, std::string* out) {
  *out += "\\x";
  AppendDigits(out, c, 16, 2);
}

ShownChars::ShownChars(std::string_view text) : ShownChars(text, ShowsAsUtf8(text)) {}

ShownChars::ShownChars(std::string_view text, bool utf8, const TextDisplay* shown)
    : text_(text), utf8_(utf8), display_(shown != nullptr ? shown : &display) {}

bool ShowsAsUtf8(std::string_view text, bool cut_short) {
  return display_side::LineIsUtf8(text, cut_short, display);
}

bool ShownChars::Next(std::string* out, int* columns) {
  if (pos_ >= text_.size()) return false;
  const unsigned char c = static_cast<unsigned char>(text_[pos_]);
  if (c >= 0x80) {
    *columns = display_side::AppendHigh(text_, &pos_, utf8_, *display_, out);
    return true;
  }
  ++pos_;
  const char next = pos_ < text_.size() ? text_[pos_] : '\0';
  if (c == '\\' && PathSeparator() != '\\' && (next == 'x' || next == '\\')) {
    // So that a text holding "\x0A" cannot read like a newline; a lone backslash stays as it
    // is. Where '\\' separates directories (MS-DOS, Windows), no name can hold a control
    // byte: a backslash there always stays as the sysop wrote it.
    *out += "\\\\";
    *columns = 2;
  } else if (c >= 0x20 && c < 0x7F) {
    *out += static_cast<char>(c);
    *columns = 1;
  } else {
    AppendEscape(c, out);
    *columns = 4;
  }
  return true;
}

void AppendShown(std::string* out, std::string_view text, std::size_t columns, bool cut_short) {
  ShownChars chars(text, ShowsAsUtf8(text, cut_short));
  std::size_t used = 0;
  int width = 0;
  for (std::size_t kept = out->size(); chars.Next(out, &width); kept = out->size()) {
    used += static_cast<std::size_t>(width);
    if (used > columns) {
      out->resize(kept);  // the character that passes the last column
      break;
    }
  }
}

void AppendNumber(std::string* out, build::ByteCount n) {
  char digits[20];
  std::size_t first = sizeof digits;
  do {
    digits[--first] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  out->append(digits + first, sizeof digits - first);
}

std::string ShowText(std::string_view text, std::size_t columns, bool cut_short) {
  std::string out;
  AppendShown(&out, text, columns, cut_short);
  return out;
}

std::string ShowText(std::string_view text) {
  return ShowText(text, SIZE_MAX);
}

}  // namespace platform
