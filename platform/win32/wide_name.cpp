/*
 * Converts names by hand, one code point at a time, and splits a command line in a single pass
 * from left to right. Both converters pass a lone surrogate through as an ordinary 3-byte value,
 * which a strict UTF-8 conversion would refuse.
 */
#include "platform/win32/wide_name.h"

namespace platform {

std::wstring WideName(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    const int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // starts as 2, grows to 0x82 and ends as U+20AC.
    char32_t cp = length == 1 ? c : c & (0x3F >> (length - 1));
    // Continuation bytes 80 to BF got length 2 above and are turned away here, as are C0 and C1,
    // which could only begin overlong pairs.
    bool valid = c < 0x80 || (c >= 0xC2 && c <= 0xF4);
    for (int k = 1; valid && k < length; ++k) {
      const std::size_t at = i + static_cast<std::size_t>(k);
      valid = at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80;
      if (valid) cp = cp << 6 | (static_cast<unsigned char>(name[at]) & 0x3F);
    }
    // Overlong forms and values past U+10FFFF begin no character; a surrogate stays one.
    if (valid &&
        ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))) {
      valid = false;
    }
    if (!valid) {
      wide += L'\xFFFD';
      // Only one byte is passed over, so the next is tried as a fresh start: E2 82 41 gives two
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(length);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      wide += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(cp);
    }
  }
  return wide;
}

std::string NameOf(std::wstring_view wide) {
  std::string name;
  name.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = static_cast<char16_t>(wide[i]);
    // A high surrogate with no low one after it keeps its own value and takes the 3-byte branch
    // below.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < wide.size()) {
      const char32_t low = static_cast<char16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (cp < 0x80) {
      name += static_cast<char>(cp);
    } else if (cp < 0x800) {
      name += static_cast<char>(0xC0 | (cp >> 6));
      name += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      name += static_cast<char>(0xE0 | (cp >> 12));
      name += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      name += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      name += static_cast<char>(0xF0 | (cp >> 18));
      name += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      name += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      name += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return name;
}

std::vector<std::wstring> CommandLineWords(std::wstring_view line) {
  std::vector<std::wstring> words;
  std::size_t i = 0;
  // The program's name: up to a blank outside quotes, its backslashes as they are.
  for (bool quoted = false; i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'));
       ++i) {
    if (line[i] == L'"') quoted = !quoted;
  }
  for (;;) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    if (i >= line.size()) break;
    // A word is stored even when it stays empty, so "" on the command line counts as an argument.
    std::wstring word;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == L'\\') ++slashes, ++i;
      if (i < line.size() && line[i] == L'"') {
        word.append(slashes / 2, L'\\');
        if (slashes % 2 == 1) {
          word += L'"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
          word += L'"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        word.append(slashes, L'\\');
        // Without backslashes the loop has consumed nothing yet, so i is still inside the line;
        // after a run of them, the next round looks at this character.
        if (slashes == 0) word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace platform
