// join_probe NAME [SEPARATOR STRIP]: joins one listing in the current directory, then exits 0.
// The flags are "0" or "1" (default both 1).
#include <string>

#include "dos/file.h"
#include "reformat/join_entries.h"

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  dos::ReportFileSizeLimitAsDiskFull();
  reformat::SeparatorMode = argc < 3 || std::string(argv[2]) == "1";
  reformat::StripHyphens = argc < 4 || std::string(argv[3]) == "1";
  reformat::JoinEntries(argv[1]);
  return 0;
}
