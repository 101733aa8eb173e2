/*
 * Turns argument words into one Command. ParseArguments glues the arguments into a single line,
 * checks the leading "/C" and hands the rest to ParseCommandLine, which scans once from left to
 * right, collecting words and taking redirections out wherever they stand. Both reset *command
 * first, so a failed parse leaves no values from an earlier call.
 */
#include "cmdproc/command_line.h"

namespace cmdproc {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsNul(std::string_view word) {
  return word.size() == 3 && (word[0] == 'N' || word[0] == 'n') &&
         (word[1] == 'U' || word[1] == 'u') && (word[2] == 'L' || word[2] == 'l');
}

}  // namespace

bool ParseCommandLine(std::string_view line, Command* command, std::string* error) {
  *command = Command();
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '>') {
      ++i;
      if (i < line.size() && line[i] == '>') {
        *error = "Syntax error";
        return false;
      }
      while (i < line.size() && IsBlank(line[i])) ++i;
      const std::size_t start = i;
      while (i < line.size() && !IsBlank(line[i]) && line[i] != '>') ++i;
      const std::string_view target = line.substr(start, i - start);
      if (target.empty()) {
        *error = "Syntax error";
        return false;
      }
      command->output = IsNul(target) ? Output::kDiscard : Output::kFile;
      // Set even when discarding, so that in ">a >NUL" the name "a" does not linger.
      command->output_file = IsNul(target) ? "" : std::string(target);
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i]) && line[i] != '>') ++i;
    // The scan stops on a ">" without consuming it, so "Files.*>nul" gives the word "Files.*" and
    // the next round reads the redirection.
    words.emplace_back(line.substr(start, i - start));
  }
  if (!words.empty()) {
    command->verb = words.front();
    command->params.assign(words.begin() + 1, words.end());
  }
  return true;
}

bool ParseArguments(std::span<const std::string> args, Command* command, std::string* error) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += arg;
  }
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  // i is at most line.size(), where compare sees an empty string and does not throw; no arguments
  // thus end in the usage message.
  if (line.compare(i, 2, "/C") != 0 && line.compare(i, 2, "/c") != 0) {
    *command = Command();
    *error = "Usage: bbscmd /C command";
    return false;
  }
  return ParseCommandLine(std::string_view(line).substr(i + 2), command, error);
}

}  // namespace cmdproc
