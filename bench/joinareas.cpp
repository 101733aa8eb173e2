// joinareas DIR...: joins the FILES.BBS of each DIR in this one process, with both answers yes,
// through the program's own JoinEntries: the join itself, without the search, the checks and
// the command processor that a batch run adds around it. Leaves each new listing as _FILES.BBS.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "dos/file.h"
#include "reformat/join_entries.h"

int main(int argc, char** argv) {
  dos::ReportFileSizeLimitAsDiskFull();
  reformat::SeparatorMode = true;
  reformat::StripHyphens = true;
  const int start = ::open(".", O_RDONLY | O_DIRECTORY);
  if (start < 0) return 1;
  for (int i = 1; i < argc; ++i) {
    if (::chdir(argv[i]) != 0) {
      std::perror(argv[i]);
      return 1;
    }
    reformat::JoinEntries("FILES.BBS");
    if (::fchdir(start) != 0) return 1;
  }
  return 0;
}
