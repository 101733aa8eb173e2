#include <signal.h>

#include <string>

#include "reformat/join_entries.h"

// Joins the listings named on the command line with both answers yes; the interactive run
// sequence replaces this entry.
int main(int argc, char** argv) {
  // A file-size limit is then reported like a full disk instead of killing the program.
  signal(SIGXFSZ, SIG_IGN);
  reformat::SeparatorMode = true;
  reformat::StripHyphens = true;
  for (int i = 1; i < argc; ++i) reformat::JoinEntries(argv[i]);
  return 0;
}
