#include "area/replace.h"

#include "area/sites.h"
#include "platform/environment.h"
#include "platform/exec.h"
#include "platform/file.h"
#include "platform/runerror.h"

namespace bbsjoin {

std::string CommandProcessorPath(const std::optional<std::string>& comspec,
                                 std::string_view program_path) {
  if (comspec) return *comspec;
  const std::size_t slash = program_path.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(program_path.substr(0, slash + 1)) + std::string(kDefaultCommandProcessor);
}

namespace {

platform::Error RunCommandProcessor(std::string_view tail, std::string* path) {
  *path = CommandProcessorPath(platform::FindVariable("COMSPEC"), platform::ProgramPath());
  int status;
  return platform::Execute(*path, tail, &status);
}

}  // namespace

void RefuseWhereCommandProcessorCannotWork() {
  // The longest name in the commands: the renaming's pattern.
  constexpr std::size_t kLongestName = std::string_view("_Files.*").size();
  if (const platform::Error e = platform::CommandProcessorCanWorkHere(kLongestName); !e.ok()) {
    platform::RunError(e, site::kCommandProcessorCannotWork, ".",
                       "the command processor cannot work in a directory with a path this long; "
                       "nothing in it was changed");
  }
}

platform::Error ReplaceOldListings(std::string* path) {
  // Neither a failed start nor a failed command stops the run; what the commands left on disk
  // is checked afterwards. The first failed start is told: a second repeats it.
  const platform::Error first = RunCommandProcessor(kDeleteOldListings, path);
  const platform::Error second = RunCommandProcessor(kRenameNewListings, path);
  return first.ok() ? second : first;
}

std::string NotStartedLine(std::string_view path, const platform::Error& error) {
  const int code = error.code() & 0xFF;
  std::string line = "Command processor not started: \"";
  line += path;
  line += "\" (error ";
  platform::AppendDigits(&line, static_cast<unsigned>(code), 10, 3);
  line += ": ";
  line += error.Reason();
  line += ')';
  return line;
}

std::string_view WhyNotReplaced(std::string_view dir, const std::string& name, bool joined_there,
                                bool started) {
  std::string path(dir);
  if (!dir.empty()) path += '/';
  // NewListingName's name in place: its temporary costs BBSJOIN.EXE 36 bytes of code here.
  std::string new_listing = path;
  new_listing += '_';
  new_listing += name;
  path += name;
  // Only a new listing known to be gone counts as put in place.
  if (platform::NameIsFree(new_listing)) return {};
  if (!started) return kNotStartedReason;
  if (platform::NameIsFree(path)) return kNotRenamedReason;
  if (!joined_there) return kTakenReason;
  return platform::IsReadOnly(path) ? kReadOnlyReason : kNotDeletedReason;
}

std::string NotReplacedLine(std::string_view name, std::string_view reason) {
  std::string line = "Not replaced: ";
  line += name;
  line += " (";
  if (!reason.empty()) {
    line += reason;
    line += "; ";
  }
  line += "new listing kept as _";
  line += name;
  line += ")";
  return line;
}

}  // namespace bbsjoin
