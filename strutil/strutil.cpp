/*
 * Trims by erasing in place from a string passed by value, finds words by scanning forward from a
 * 1-based position, and builds short runs of one character. No function keeps state between calls.
 */
#include "strutil/strutil.h"

#include <algorithm>

namespace strutil {

namespace {

constexpr char kBlank = ' ';
constexpr std::string_view kBlanks8 = "        ";
constexpr int kRepeatCap = 80;

char FoldMode(char mode) {
  return (mode >= 'a' && mode <= 'z') ? static_cast<char>(mode - 32) : mode;
}

void TrimLeft(std::string& text, char ch) {
  // When nothing but `ch` is left, the search gives npos; min turns that into the full size, so
  // the text is emptied.
  text.erase(0, std::min(text.find_first_not_of(ch), text.size()));
}

void TrimRight(std::string& text, char ch) {
  std::size_t last = text.find_last_not_of(ch);
  text.erase(last == std::string::npos ? 0 : last + 1);
}

}  // namespace

std::string TrimChar(char mode, char ch, std::string text) {
  switch (FoldMode(mode)) {
    case 'L':
      TrimLeft(text, ch);
      break;
    case 'R':
      TrimRight(text, ch);
      break;
    case 'B':
      TrimLeft(text, ch);
      TrimRight(text, ch);
      break;
    case 'A':
      std::erase(text, ch);
      break;
    default:
      break;
  }
  return text;
}

std::size_t WordStartFrom(std::size_t start, std::uint8_t n, std::string_view text) {
  if (text.empty() || n == 0 || start == 0 || start > text.size()) return 0;
  // The checks above keep this from wrapping below 0.
  std::size_t pos = start - 1;
  for (;;) {
    // Indents are long runs of blanks: pass over them eight at a time, then byte by byte.
    while (text.size() - pos >= kBlanks8.size() && text.substr(pos, kBlanks8.size()) == kBlanks8) {
      pos += kBlanks8.size();
    }
    while (pos < text.size() && text[pos] == kBlank) ++pos;
    if (pos == text.size()) return 0;
    // For "ab   cd" and n 2, the first pass stops at index 0, the second at index 5, giving
    // position 6.
    if (--n == 0) return pos + 1;
    while (pos < text.size() && text[pos] != kBlank) ++pos;
  }
}

std::size_t WordStart(std::uint8_t n, std::string_view text) {
  return WordStartFrom(1, n, text);
}

std::string RepeatChar(int count, char ch) {
  // The mask also makes a negative count positive: -1 becomes 255, over the cap, so one character
  // results.
  const int cut = count & 0xFF;
  return std::string(cut > kRepeatCap ? 1 : cut, ch);
}

}  // namespace strutil
