// Fuzzes the wildcard matcher and the rename template. The input holds a pattern, a template
// and a name, separated by zero bytes. Checks promises of the rules that a slip would break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmdproc/wildcard.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool HasWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

std::string_view Next(std::string_view* rest) {
  const std::size_t end = rest->find('\0');
  const std::string_view part = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(bytes), size);
  const std::string_view pattern = Next(&rest);
  const std::string_view rename_template = Next(&rest);
  const std::string_view name = Next(&rest);
  // Every name a directory can hold: no slash, no zero byte, not empty.
  if (name.empty() || name.find('/') != std::string_view::npos) return 0;

  // Without wildcards only the name itself matches, in any letter case.
  Require(cmdproc::WildMatch(name, name));
  if (!HasWildcard(pattern))
    Require(cmdproc::WildMatch(pattern, name) == SameNoCase(pattern, name));
  // "*" takes everything; a star added anywhere never loses a match.
  Require(cmdproc::WildMatch("*", name));
  if (cmdproc::WildMatch(pattern, name))
    Require(cmdproc::WildMatch(std::string(pattern) + "*", name));

  const auto parts = cmdproc::MatchName(pattern, name);
  if (parts) {
    // The parts are the name itself, split at a dot or not at all.
    const std::string joined =
        std::string(parts->base) + (parts->dot ? "." : "") + std::string(parts->extension);
    Require(joined == name);
    Require(parts->dot || parts->extension.empty());
  }
  // Where the pattern's dot meets a dot of the name, MatchName and WildMatch are one test;
  // without a dot in the pattern they must agree outright.
  const bool wild = cmdproc::WildMatch(pattern, name);
  if (pattern.find('.') == std::string_view::npos) {
    Require(parts.has_value() == wild);
  } else {
    if (wild) Require(parts && parts->dot);
    if (parts && parts->dot) Require(wild);
  }

  const auto target = cmdproc::RenameTarget(pattern, rename_template, name);
  Require(target.has_value() == parts.has_value());
  if (target) {
    // Nothing but the template and the name goes into the new name.
    if (rename_template.find('/') == std::string_view::npos) {
      Require(target->find('/') == std::string::npos);
    }
    Require(target->find('\0') == std::string::npos);
    Require(target->size() <= name.size() + rename_template.size() + 1);
  }
  // The pattern as its own template gives every name it takes back unchanged, when the two
  // split alike (a dot inside the pattern) and case cannot differ (no letters written out).
  bool letters = false;
  for (char c : pattern) letters = letters || Upper(c) != c || (c >= 'A' && c <= 'Z');
  const std::size_t dot = pattern.rfind('.');
  if (!letters && dot != std::string_view::npos && dot + 1 < pattern.size()) {
    if (const auto same = cmdproc::RenameTarget(pattern, pattern, name)) Require(*same == name);
  }
  return 0;
}
