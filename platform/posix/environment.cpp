#include "platform/environment.h"

#include <unistd.h>

#include <climits>

extern char** environ;

namespace platform {

std::optional<std::string> FindVariable(std::string_view name) {
  return FindVariable(environ, name);
}

std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  // A full buffer may hold a cut path: no answer beats a wrong one.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return "";
  return std::string(path, static_cast<std::size_t>(n));
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool DosCommandLine() {
  return false;
}

std::string_view ManualReference() {
  return "bbsjoin(1)";
}

}  // namespace platform
