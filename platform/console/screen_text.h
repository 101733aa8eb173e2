// How text written to the console appears on a terminal: the bytes to send for it and the
// cursor column they leave. Pure, so the screen rules are tested without a terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class ScreenText {
 public:
  // A screen `width` columns wide (at least 1), cursor in the first column.
  explicit ScreenText(int width);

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
  int column_ = 0;
};

}  // namespace platform
