/*
 * Apply turns one key into a change of the line and the bytes that show it; Append and EraseLast
 * do both together, so line and screen stay in step. Enter stores the line as the template and
 * marks it finished but leaves it readable. The next key, even an ignored one, clears it, so a
 * caller must read line() before that.
 */
#include "platform/console/line_editor.h"

namespace platform {

namespace {

constexpr unsigned char kCtrlA = 0x01;
constexpr unsigned char kCtrlD = 0x04;
constexpr unsigned char kCtrlF = 0x06;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kReturn = 0x0D;
constexpr unsigned char kCtrlS = 0x13;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDelete = 0x7F;

}  // namespace

void LineEditor::Append(char ch, std::string* echo) {
  line_ += ch;
  *echo += ch;
}

void LineEditor::EraseLast(std::string* echo) {
  // On an empty line pop_back would be undefined, and the echo would rub out whatever stands
  // before the line, such as a prompt.
  if (line_.empty()) return;
  line_.pop_back();
  *echo += "\b \b";
}

bool LineEditor::Apply(Key key, std::string* echo) {
  if (finished_) {
    line_.clear();
    finished_ = false;
  }
  if (key.kind == Key::Kind::kChar) {
    if (line_.size() < kMaxTypedLine) Append(static_cast<char>(key.code), echo);
    return false;
  }
  switch (key.code) {
    case kBackspace:
    case kDelete:
    case kCtrlS:
      EraseLast(echo);
      break;
    case kEsc:
    case kCtrlA:
      while (!line_.empty()) EraseLast(echo);
      break;
    case kCtrlD:
      // The previous line is never longer than the limit, so copying keeps within it.
      if (line_.size() < previous_.size()) Append(previous_[line_.size()], echo);
      break;
    case kCtrlF:
      // The current length is the index to copy from: with maybe as the previous line and Ma
      // typed, copying starts at index 2 and gives Maybe.
      while (line_.size() < previous_.size()) {
        Append(previous_[line_.size()], echo);
      }
      break;
    case kReturn:
    case kLineFeed:
      *echo += "\r\n";
      previous_ = line_;
      finished_ = true;
      return true;
    default:
      break;  // Tab, Ctrl-Z, Ctrl-C and the other control keys
  }
  return false;
}

}  // namespace platform
