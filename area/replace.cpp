#include "area/replace.h"

#include <cstdio>

#include "dos/environment.h"
#include "dos/exec.h"
#include "dos/file.h"

namespace reformat {

std::string CommandProcessorPath(const std::optional<std::string>& comspec,
                                 std::string_view program_path) {
  if (comspec) return *comspec;
  const std::size_t slash = program_path.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(program_path.substr(0, slash + 1)) + std::string(kDefaultCommandProcessor);
}

namespace {

void RunCommandProcessor(std::string_view tail, std::optional<NotStarted>* not_started) {
  const std::string path = CommandProcessorPath(dos::FindVariable("COMSPEC"), dos::ProgramPath());
  int status;
  // Neither a failed start nor a failed command stops the run; what the commands left on disk
  // is checked afterwards. Only the first failed start is told: the second is its repetition.
  if (const dos::Error e = dos::Execute(path, tail, &status); !e.ok() && !*not_started) {
    *not_started = NotStarted{path, e};
  }
}

}  // namespace

std::optional<NotStarted> ReplaceOldListings() {
  std::optional<NotStarted> not_started;
  RunCommandProcessor(kDeleteOldListings, &not_started);
  RunCommandProcessor(kRenameNewListings, &not_started);
  return not_started;
}

std::string NotStartedLine(const NotStarted& failure, std::string_view shown_path) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", failure.error.code() & 0xFF);
  return "Command processor not started: " +
         (failure.path.empty() ? std::string("(COMSPEC is empty)") : std::string(shown_path)) +
         " (error " + number + ": " + failure.error.Reason() + ")";
}

std::vector<std::string> NotReplaced(std::string_view dir, std::span<const std::string> joined) {
  std::vector<std::string> left;
  const std::string prefix = dir.empty() ? "" : std::string(dir) + "/";
  for (const std::string& name : joined) {
    // Only a new listing known to be gone counts as put in place.
    if (!dos::NameIsFree(prefix + "_" + name)) left.push_back(name);
  }
  return left;
}

std::string NotReplacedLine(std::string_view name) {
  std::string line = "Not replaced: ";
  line += name;
  line += " (new listing kept as _";
  line += name;
  line += ")";
  return line;
}

}  // namespace reformat
