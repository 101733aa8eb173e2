// joinfile PATH: joins the listing PATH into "_" + its name in the same folder, with both
// answers yes, through the program's own JoinEntries (new listing flushed to disk included).
// Ends like the program on a failed file operation, with the failure report.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "area/join_entries.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: joinfile PATH\n");
    return 64;
  }
  const std::filesystem::path path(argv[1]);
  // JoinEntries works on a name in the current folder, as the program does.
  if (path.has_parent_path()) {
    std::error_code error;
    std::filesystem::current_path(path.parent_path(), error);
    if (error) {
      std::fprintf(stderr, "%s: %s\n", path.parent_path().string().c_str(),
                   error.message().c_str());
      return 1;
    }
  }
  platform::ReportFileSizeLimitAsDiskFull();
  bbsjoin::JoinEntries(path.filename().string(), {.separator_mode = true, .strip_hyphens = true});
  return 0;
}
