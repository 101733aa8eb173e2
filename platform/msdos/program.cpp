// The program's entry on MS-DOS: main(argc, argv) with the words of the command tail.
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/msdos/runtime/runtime.h"

int main(int argc, char** argv);

namespace platform::msdos {

int ProgramMain() {
  // COMMAND.COM has taken the redirections out; the words are split at blanks and tabs.
  const std::string_view tail = CommandTail();
  std::vector<std::string> words{ProgramPath()};
  std::size_t i = 0;
  while (i < tail.size()) {
    if (tail[i] == ' ' || tail[i] == '\t') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    words.emplace_back(tail.substr(start, i - start));
  }
  // A tail of at most 126 bytes holds at most 63 words: no vector of pointers is needed.
  char* argv[1 + 63 + 1];
  std::size_t argc = 0;
  for (std::string& word : words) argv[argc++] = word.data();
  argv[argc] = nullptr;
  return main(static_cast<int>(argc), argv);
}

}  // namespace platform::msdos
