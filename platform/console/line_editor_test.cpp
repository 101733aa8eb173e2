/*
 * Types strings into a LineEditor and compares the finished lines and the whole echo. Keys turns
 * each byte into a key, and Type applies them in order, collecting a line whenever Apply reports
 * Enter. The table uses a new editor for each row, while the later tests keep one editor over
 * several calls to check what it carries from line to line.
 */
#include "platform/console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using std::string_literals::operator""s;

// Typed input: printable bytes are characters, the rest control keys.
std::vector<Key> Keys(std::string_view typed) {
  std::vector<Key> keys;
  for (char ch : typed) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up must count as characters, so the test is made on the unsigned value; a
    // signed char would be below 0x20.
    keys.push_back(b < 0x20 || b == 0x7F ? ControlKey(b) : CharKey(b));
  }
  return keys;
}

struct Typed {
  std::vector<std::string> lines;  // every line finished by Enter
  std::string echo;
};

Typed Type(LineEditor& editor, std::string_view typed) {
  Typed t;
  for (const Key& key : Keys(typed)) {
    // The line is copied here because the next key clears the one inside the editor.
    if (editor.Apply(key, &t.echo)) t.lines.push_back(editor.line());
  }
  return t;
}

TEST(LineEditorTest, Table) {
  struct Case {
    const char* what;
    std::string typed;
    std::vector<std::string> lines;
    std::string echo;
  };
  // Each erased character echoes BS, space, BS, so three erasures show that group three times. The
  // row of ignored keys needs the s suffix: it holds a zero byte, at which a plain literal would
  // end.
  const Case cases[] = {
      {"Enter as CR", "yes\r", {"yes"}, "yes\r\n"},
      {"Enter as LF", "no\n", {"no"}, "no\r\n"},
      {"empty line", "\r", {""}, "\r\n"},
      {"Backspace, Ctrl-H and Ctrl-S erase one",
       "abcd\x7f\x08\x13x\r",
       {"ax"},
       "abcd\b \b\b \b\b \bx\r\n"},
      {"erasing an empty line does nothing", "\x7f\x13y\r", {"y"}, "y\r\n"},
      {"Esc erases the line", "no\x1byes\r", {"yes"}, "no\b \b\b \byes\r\n"},
      {"Ctrl-A erases the line", "no\x01y\r", {"y"}, "no\b \b\b \by\r\n"},
      {"ignored control keys", "\ty\x1a\x03\x00\x02\x1c \r"s, {"y "}, "y \r\n"},
      {"Ctrl-D copies one character of the previous line",
       "maybe\r\x04\x04\r",
       {"maybe", "ma"},
       "maybe\r\nma\r\n"},
      {"Ctrl-F copies the rest from the same position",
       "maybe\rMa\x06\r",
       {"maybe", "Maybe"},
       "maybe\r\nMaybe\r\n"},
      {"copying past the previous line does nothing",
       "ab\rabc\x04\x06\r",
       {"ab", "abc"},
       "ab\r\nabc\r\n"},
      {"nothing to copy before the first line", "\x04\x06y\r", {"y"}, "y\r\n"},
      {"the template is the last line, refused or not",
       "x\r\ry\x06\r",
       {"x", "", "y"},
       "x\r\n\r\ny\r\n"},
      {"high code page 437 bytes are characters", "\x82\xff\r", {"\x82\xff"}, "\x82\xff\r\n"},
  };
  for (const Case& c : cases) {
    LineEditor editor;
    const Typed t = Type(editor, c.typed);
    EXPECT_EQ(t.lines, c.lines) << c.what;
    EXPECT_EQ(t.echo, c.echo) << c.what;
  }
}

TEST(LineEditorTest, LinesHoldAtMost126Characters) {
  // One editor serves all three lines, since each Enter leaves the template for the next.
  LineEditor editor;
  const std::string full(kMaxTypedLine, 'a');
  Typed t = Type(editor, full + "bc\r");
  ASSERT_EQ(t.lines, std::vector<std::string>{full});
  EXPECT_EQ(t.echo, full + "\r\n");  // refused keys echo nothing

  // Erasing makes room again; copying stops at the limit too.
  t = Type(editor, full.substr(0, 125) + "\x7f\x7f" + "XY\r");
  // 125 characters less two erased leaves 123, and XY brings the line to 125.
  EXPECT_EQ(t.lines.back(), full.substr(0, 123) + "XY");
  t = Type(editor, "Z\x06\r");
  // Z takes position 0, so Ctrl-F copies from index 1 of the 125 characters: 122 times a, then XY.
  EXPECT_EQ(t.lines.back(), "Z" + full.substr(1, 122) + "XY");
  EXPECT_EQ(t.lines.back().size(), 125u);
}

TEST(LineEditorTest, LineStaysUntilTheNextKey) {
  LineEditor editor;
  std::string echo;
  // The result is dropped on purpose: the test looks at the line the editor itself still holds.
  Type(editor, "yes\r");
  EXPECT_EQ(editor.line(), "yes");
  // The first key after Enter starts from an empty line, so yes does not become yesn.
  EXPECT_FALSE(editor.Apply(CharKey('n'), &echo));
  EXPECT_EQ(editor.line(), "n");
}

}  // namespace
}  // namespace platform
