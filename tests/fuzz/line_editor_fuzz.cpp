// Fuzzes the key decoder and the line editor with arbitrary terminal bytes. A zero byte stands
// for a pause long enough for a pending Esc to time out. Checks that the line never exceeds
// its limit, holds only printable bytes, and that the echo, played on a plain model of one
// screen line, shows exactly the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console/key_decoder.h"
#include "platform/console/line_editor.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// One screen line as the echo leaves it: glyphs overwrite, backspace moves left without
// erasing, CR LF ends the line.
struct ScreenLine {
  std::string cells;
  std::size_t cursor = 0;
  bool ended = false;

  void Play(const std::string& echo) {
    for (std::size_t i = 0; i < echo.size(); ++i) {
      const char c = echo[i];
      if (c == '\b') {
        Require(cursor > 0);  // never erases past the start of the line
        --cursor;
      } else if (c == '\r') {
        Require(i + 1 < echo.size() && echo[i + 1] == '\n');
        ++i;
        ended = true;
      } else {
        Require(static_cast<unsigned char>(c) >= 0x20);
        if (cursor == cells.size()) {
          cells += c;
        } else {
          cells[cursor] = c;
        }
        ++cursor;
      }
    }
  }
  // What the line shows: the cells up to the cursor, since all beyond it was blanked.
  std::string Shown() const {
    std::string shown = cells.substr(0, cursor);
    for (std::size_t i = cursor; i < cells.size(); ++i) Require(cells[i] == ' ');
    return shown;
  }
};

void Check(const platform::LineEditor& editor, const ScreenLine& screen) {
  const std::string& line = editor.line();
  Require(line.size() <= platform::kMaxTypedLine);
  for (char c : line) Require(static_cast<unsigned char>(c) >= 0x20);
  Require(screen.Shown() == line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  platform::KeyDecoder decoder;
  platform::LineEditor editor;
  ScreenLine screen;
  for (std::size_t i = 0; i < size; ++i) {
    const std::optional<platform::Key> key =
        bytes[i] == 0 ? decoder.TimedOut() : decoder.Feed(bytes[i]);
    if (!key) continue;
    if (key->kind == platform::Key::Kind::kChar) Require(key->code >= 0x20);
    std::string echo;
    const bool finished = editor.Apply(*key, &echo);
    screen.Play(echo);
    Check(editor, screen);
    Require(finished == screen.ended);
    if (finished) screen = ScreenLine();
  }
  return 0;
}
