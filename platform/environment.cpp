/*
 * Finds a variable by comparing an upper-cased "NAME=" with each string in turn.
 */
#include "platform/environment.h"

#include <cstring>

namespace platform {

std::optional<std::string> FindVariable(const char* const* env, std::string_view name) {
  if (env == nullptr) return std::nullopt;
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // With "=" in the key, "A" cannot match "AB=1".
  key += '=';
  for (; *env != nullptr; ++env) {
    if (std::strncmp(*env, key.c_str(), key.size()) == 0) {
      return std::string(std::string_view(*env + key.size()).substr(0, kMaxVariableValue));
    }
  }
  return std::nullopt;
}

}  // namespace platform
