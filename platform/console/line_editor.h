// Editing one typed line the DOS way: keys in, the line and the bytes to echo out.
// Pure, so the editing keys are tested without a terminal.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console/key_decoder.h"

namespace platform {

// Longest line that can be typed; further characters are refused silently.
inline constexpr std::size_t kMaxTypedLine = 126;

class LineEditor {
 public:
  // Applies one key and appends what the screen must show for it to *echo (code page 437
  // bytes, BS SP BS to erase, CR LF for Enter). Returns true when the key was Enter: line()
  // then holds the finished line until the next key starts a new one.
  //   Characters are taken up to kMaxTypedLine. Backspace (0x08, 0x7F) and Ctrl-S erase the
  //   last character; Esc and Ctrl-A the whole line; Ctrl-D copies one character and Ctrl-F
  //   the rest of the previous line from the same position; CR or LF is Enter; any other
  //   control key is ignored.
  bool Apply(Key key, std::string* echo);

  const std::string& line() const { return line_; }

 private:
  void Append(char ch, std::string* echo);
  void EraseLast(std::string* echo);

  std::string line_;
  std::string previous_;  // the line entered before, the template for Ctrl-D and Ctrl-F
  bool finished_ = false;
};

}  // namespace platform
