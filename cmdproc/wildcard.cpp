/*
 * Decides whether a DOS-style pattern takes a name, and builds the new name from the parts.
 * RenameTarget runs the two stages in order: MatchName picks the split, testing the pieces with
 * WildMatch, and ApplyTemplate passes base and extension separately through BuildPart. The parts
 * travel between them as views into the caller's name, so that string must outlive them.
 */
#include "cmdproc/wildcard.h"

#include <algorithm>

namespace cmdproc {

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal is given no end for b and would read past it.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

std::size_t FindNoCase(std::string_view text, std::string_view run) {
  if (run.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + run.size() <= text.size(); ++i) {
    if (SameNoCase(text.substr(i, run.size()), run)) return i;
  }
  return std::string_view::npos;
}

// One part of a new name, made from the source's same part (rules in the header).
std::string BuildPart(std::string_view part_template, std::string_view source) {
  std::string out;
  std::size_t pos = 0;  // position in the source's part that the template has reached
  std::size_t i = 0;
  while (i < part_template.size()) {
    const char c = part_template[i];
    if (c == '*') {
      // A literal run or `?` can push pos beyond the source, where substr would throw.
      if (pos < source.size()) out += source.substr(pos);
      break;
    }
    if (c == '?') {
      if (pos < source.size()) out += source[pos];
      ++pos;
      ++i;
      continue;
    }
    std::size_t end = part_template.find_first_of("*?", i);
    if (end == std::string_view::npos) end = part_template.size();
    const std::string_view run = part_template.substr(i, end - i);
    // The search covers the whole part, not just the text from pos: "files" on "_FILES" is found
    // at 1 and written as "FILES".
    const std::size_t at = FindNoCase(source, run);
    out += at == std::string_view::npos ? run : source.substr(at, run.size());
    // Advances by the template's length whether or not the run was found: "x*" on "abc" writes
    // "x", then `*` adds "bc" from position 1.
    pos += run.size();
    i = end;
  }
  return out;
}

}  // namespace

bool WildMatch(std::string_view pattern, std::string_view text) {
  // Greedy scan that backs up to the last star on a mismatch: linear in practice, never
  // worse than pattern size times text size.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the last star swallow one more character and retries what follows it. For "a*c" on
      // "abbbc", star_text moves from 1 to 4 before `c` matches.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<NameParts> MatchName(std::string_view pattern, std::string_view name) {
  const std::size_t pattern_dot = pattern.rfind('.');
  if (pattern_dot == std::string_view::npos) {
    if (!WildMatch(pattern, name)) return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return NameParts{name, {}, false};
    return NameParts{name.substr(0, dot), name.substr(dot + 1), true};
  }
  const std::string_view base = pattern.substr(0, pattern_dot);
  const std::string_view extension = pattern.substr(pattern_dot + 1);
  // Tries dots from right to left. A dot at 0 ends the loop, since dot - 1 would wrap round and
  // restart the search from the end.
  for (std::size_t dot = name.rfind('.'); dot != std::string_view::npos;
       dot = dot == 0 ? std::string_view::npos : name.rfind('.', dot - 1)) {
    if (WildMatch(base, name.substr(0, dot)) && WildMatch(extension, name.substr(dot + 1))) {
      return NameParts{name.substr(0, dot), name.substr(dot + 1), true};
    }
  }
  const bool stars_only =
      !extension.empty() && extension.find_first_not_of('*') == std::string_view::npos;
  // Without the dot test, "*." would take "a.b" here, because `*` matches the whole name.
  const bool no_extension = extension.empty() && name.find('.') == std::string_view::npos;
  if ((stars_only || no_extension) && WildMatch(base, name)) return NameParts{name, {}, false};
  return std::nullopt;
}

std::string ApplyTemplate(std::string_view rename_template, const NameParts& source) {
  const std::size_t dot = rename_template.rfind('.');
  if (dot == std::string_view::npos) return BuildPart(rename_template, source.base);
  const std::string_view extension_template = rename_template.substr(dot + 1);
  std::string name = BuildPart(rename_template.substr(0, dot), source.base);
  const std::string extension = BuildPart(extension_template, source.extension);
  // On "a.", "*.?" yields an empty extension but keeps the dot, while "*." gives "a".
  if (!extension.empty() || (source.dot && !extension_template.empty())) {
    name += '.';
    name += extension;
  }
  return name;
}

std::optional<std::string> RenameTarget(std::string_view pattern, std::string_view rename_template,
                                        std::string_view name) {
  const std::optional<NameParts> parts = MatchName(pattern, name);
  if (!parts) return std::nullopt;
  return ApplyTemplate(rename_template, *parts);
}

}  // namespace cmdproc
