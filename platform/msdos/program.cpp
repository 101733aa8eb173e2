// The program's entry on MS-DOS: main(argc, argv) with the words of the command tail.
#include <string>

#include "platform/environment.h"
#include "platform/msdos/runtime/runtime.h"

int main(int argc, char** argv);

namespace platform::msdos {

int ProgramMain() {
  // COMMAND.COM has taken the redirections out; the words are split at blanks and tabs. They
  // stay in a copy of the tail, each ended by a NUL in place of the blank after it: a tail of
  // at most 126 bytes holds at most 63 words.
  const std::string_view tail = CommandTail();
  char words[127];
  std::string program = ProgramPath();
  char* argv[1 + 63 + 1];
  int argc = 0;
  argv[argc++] = program.data();
  bool in_word = false;
  for (std::size_t i = 0; i <= tail.size(); ++i) {
    const char c = i < tail.size() ? tail[i] : ' ';
    const bool blank = c == ' ' || c == '\t';
    words[i] = blank ? '\0' : c;
    if (!blank && !in_word) argv[argc++] = &words[i];
    in_word = !blank;
  }
  argv[argc] = nullptr;
  return main(argc, argv);
}

}  // namespace platform::msdos
