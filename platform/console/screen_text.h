// How text written to the console appears on a terminal: the bytes to send for it and the
// cursor column they leave. Pure, so the screen rules are tested without a terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class ScreenText {
 public:
  // A screen `width` columns wide (at least 1), cursor in the first column. With `utf8_names`
  // (Windows, whose names are UTF-8), a UTF-8 character among the bytes shows as itself, one
  // column wide; any other byte from 0x80 up is still its code page 437 glyph.
  explicit ScreenText(int width, bool utf8_names = false);

  // Appends to *out the terminal bytes that show `text` as the DOS screen does: CR, LF, BEL
  // and a non-erasing backspace act; every other byte is one code page 437 glyph (UTF-8), and
  // a glyph written into the last column moves the cursor to the next line at once (CR LF).
  void Render(std::string_view text, std::string* out);

  // The cursor went to the first column by other means (clearing the screen).
  void Home() { column_ = 0; }

  int column() const { return column_; }
  int width() const { return width_; }

 private:
  int width_;
  bool utf8_names_;
  int column_ = 0;
};

}  // namespace platform
