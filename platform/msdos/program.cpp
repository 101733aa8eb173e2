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
  std::vector<std::string> words;
  words.push_back(ProgramPath());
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
  // Sized at once, the null pointer that ends it included: no growing vector's code for it.
  std::vector<char*> argv(words.size() + 1);
  for (std::size_t k = 0; k < words.size(); ++k) argv[k] = words[k].data();
  return main(static_cast<int>(words.size()), argv.data());
}

}  // namespace platform::msdos
