/*
 * Checks both results of rendering, the bytes sent to the terminal and the column the cursor is
 * left in, since a wrong column shows only when a later wrap comes too early or late. Table rows
 * begin at a chosen column, set by rendering filler first. The last test turns on UTF-8 names and
 * ends with the same kind of bytes without them.
 */
#include "platform/console/screen_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct Rendered {
  std::string out;
  int column;
};

// The filler's own output is thrown away, so the result holds only what `text` produced. The
// filler must be shorter than `width`: a full row would wrap and leave the cursor in column 0.
Rendered Render(int width, int start_column_text_len, std::string_view text) {
  ScreenText screen(width);
  std::string ignored;
  screen.Render(std::string(start_column_text_len, 'x'), &ignored);
  Rendered r;
  screen.Render(text, &r.out);
  r.column = screen.column();
  return r;
}

TEST(ScreenTextTest, Table) {
  struct Case {
    const char* what;
    int width;
    int start;  // column before the text
    std::string text;
    std::string out;
    int column;
  };
  // With width 3 and start 2, "abcd" puts `a` in the last column, which wraps at once; `bcd` then
  // fills the next row and wraps again, ending in column 0.
  const Case cases[] = {
      {"plain text", 80, 0, "Done.", "Done.", 5},
      {"CR returns, LF keeps the column", 80, 3, "ab\nc\rd", "ab\nc\rd", 1},
      {"BEL takes no column", 80, 0, "a\ab", "a\ab", 2},
      {"backspace moves left", 80, 4, "\b\b", "\b\b", 2},
      {"backspace in the first column", 80, 0, "\bx", "x", 1},
      {"erase echo", 80, 2, "\b \b", "\b \b", 1},
      {"last column wraps at once", 10, 8, "ab", "ab\r\n", 0},
      {"full line then CR LF leaves an empty line", 4, 0, "abcd\r\n", "abcd\r\n\r\n", 0},
      {"wrap continues on the next line", 3, 2, "abcd", "a\r\nbcd\r\n", 0},
      {"escape becomes its glyph", 80, 0, "\x1b[31m", "←[31m", 5},
      {"other controls are glyphs", 80, 0, std::string("\t\x00\x0c\x1a", 4), "○ ♀→", 4},
      {"DEL and high bytes are glyphs", 80, 0, "\x7f\x80\xff", "⌂Ç\u00A0", 3},
      {"a glyph in the last column wraps", 2, 1, "\x9b", "¢\r\n", 0},
      {"width 1", 1, 0, "ab", "a\r\nb\r\n", 0},
  };
  for (const Case& c : cases) {
    const Rendered r = Render(c.width, c.start, c.text);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.column, c.column) << c.what;
  }
}

TEST(ScreenTextTest, HomeAndWidth) {
  ScreenText screen(0);  // nonsense widths count as one column
  EXPECT_EQ(screen.width(), 1);
  ScreenText wide(80);
  std::string out;
  wide.Render("abc", &out);
  wide.Home();
  EXPECT_EQ(wide.column(), 0);
  out.clear();
  // Exactly one wrap, at the very end, shows that Home took effect: from column 3 the break would
  // come after 77 characters.
  wide.Render(std::string(80, 'x'), &out);
  EXPECT_EQ(out, std::string(80, 'x') + "\r\n");
}

TEST(ScreenTextTest, Utf8NamesShowAsTheirCharacters) {
  struct Case {
    const char* what;
    int width;
    std::string text;
    std::string out;
    int column;
  };
  // Columns count characters, not bytes: the first text is 14 bytes but 9 columns. 0xE6 announces
  // three bytes, so with only two left each is shown as a glyph.
  const Case cases[] = {
      {"Cyrillic, accented and CJK letters", 80, "\xD0\xA0\xD1\x83 Caf\xC3\xA9 \xE6\x96\x87",
       "\xD0\xA0\xD1\x83 Caf\xC3\xA9 \xE6\x96\x87", 9},
      {"a byte that begins no character is its glyph", 80, "\x82\xDB", "\u00E9\u2588", 2},
      {"a character cut short by the text's end", 80, "a\xE6\x96", "a\u00B5\u00FB", 3},
      {"a character in the last column wraps", 3, "ab\xC3\xA9", "ab\xC3\xA9\r\n", 0},
  };
  for (const Case& c : cases) {
    ScreenText screen(c.width, true);
    std::string out;
    screen.Render(c.text, &out);
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(screen.column(), c.column) << c.what;
  }
  // Without the flag (POSIX) the same bytes are each a glyph.
  ScreenText glyphs(80);
  std::string out;
  glyphs.Render("\xC3\xA9", &out);
  EXPECT_EQ(out, "\u251C\u2310");
}

}  // namespace
}  // namespace platform
