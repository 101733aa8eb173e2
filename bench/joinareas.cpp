// joinareas DIR...: joins the FILES.BBS of each DIR in this one process, with both answers yes,
// through the program's own JoinEntries: the join itself, without the search, the checks and
// the command processor that a batch run adds around it. Leaves each new listing as _FILES.BBS.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "area/join_entries.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  platform::ReportFileSizeLimitAsDiskFull();
  const std::filesystem::path start = std::filesystem::current_path();
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    std::filesystem::current_path(start / argv[i], error);
    if (error) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
      return 1;
    }
    bbsjoin::JoinEntries("FILES.BBS", {.separator_mode = true, .strip_hyphens = true});
  }
  return 0;
}
