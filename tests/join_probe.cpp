// join_probe NAME [SEPARATOR STRIP [peak]]: joins one listing in the current directory, then
// exits 0. The flags are "0" or "1" (default both 1). With "peak" it then writes its own peak
// resident memory in KiB to standard output: exact, whatever the machine's load.

#include <fstream>
#include <iostream>
#include <string>

#include "area/join_entries.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  platform::ReportFileSizeLimitAsDiskFull();
  bbsjoin::JoinFlags flags;
  flags.separator_mode = argc < 3 || std::string(argv[2]) == "1";
  flags.strip_hyphens = argc < 4 || std::string(argv[3]) == "1";
  bbsjoin::JoinEntries(argv[1], flags);
  if (argc >= 5 && std::string(argv[4]) == "peak") {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmHWM:")) std::cout << std::stol(line.substr(6)) << "\n";
    }
  }
  return 0;
}
