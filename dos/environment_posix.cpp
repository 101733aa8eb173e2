/*
 * Looks up environment variables and the running program's path. The two-argument FindVariable
 * searches a null-terminated array of NAME=value strings; the other hands it the process's own
 * environ. An absent name gives nullopt.
 */
#include "dos/environment.h"

#include <unistd.h>

#include <climits>
#include <cstring>

extern char** environ;

namespace dos {

std::optional<std::string> FindVariable(const char* const* env, std::string_view name) {
  if (env == nullptr) return std::nullopt;
  // Only the wanted name is upper-cased: "path" finds PATH=x, not Path=x.
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Ending the key in '=' keeps PATH from matching PATHEXT=x.
  key += '=';
  for (; *env != nullptr; ++env) {
    if (std::strncmp(*env, key.c_str(), key.size()) == 0) {
      return std::string(std::string_view(*env + key.size()).substr(0, kMaxVariableValue));
    }
  }
  return std::nullopt;
}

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

}  // namespace dos
