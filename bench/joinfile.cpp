// joinfile PATH: joins the listing PATH into "_" + its name in the same folder, with both
// answers yes, through the program's own JoinEntries (new listing flushed to disk included).
// Ends like the program on a failed file operation, with the failure report.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "reformat/join_entries.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: joinfile PATH\n");
    return 64;
  }
  const std::filesystem::path path(argv[1]);
  // JoinEntries works on a name in the current folder, as the program does.
  if (path.has_parent_path() && ::chdir(path.parent_path().c_str()) != 0) {
    std::perror(path.parent_path().c_str());
    return 1;
  }
  signal(SIGXFSZ, SIG_IGN);
  reformat::SeparatorMode = true;
  reformat::StripHyphens = true;
  reformat::JoinEntries(path.filename().string());
  return 0;
}
