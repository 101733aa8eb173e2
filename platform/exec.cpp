/*
 * Cuts a command tail into words in one pass.
 */
#include "platform/exec.h"

#include <algorithm>

namespace platform {

std::vector<std::string> SplitTail(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < tail.size()) {
    if (tail[i] == ' ') {
      ++i;
      continue;
    }
    // For the last word find gives npos, which min turns into the tail's size.
    const std::size_t end = std::min(tail.find(' ', i), tail.size());
    words.emplace_back(tail.substr(i, end - i));
    i = end;
  }
  return words;
}

}  // namespace platform
