#include "cmdproc/commands.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "cmdproc/dir_calls.h"
#include "cmdproc/wildcard.h"

namespace cmdproc {

namespace {

void Say(std::string* messages, std::string_view line) {
  messages->append(line);
  messages->append("\r\n");
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

bool StaysInDirectory(std::string_view name) {
  return name.find_first_of("/\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

// Whether `command` has exactly `count` parameters, none of them leading out of the directory;
// says what is wrong when not.
bool ParamsAccepted(const Command& command, std::size_t count, std::string* messages) {
  if (command.params.size() < count) {
    Say(messages, "Required parameter missing");
    return false;
  }
  if (command.params.size() > count) {
    Say(messages, "Too many parameters");
    return false;
  }
  for (const std::string& param : command.params) {
    if (!StaysInDirectory(param)) {
      Say(messages, "Invalid path");
      return false;
    }
  }
  return true;
}

// The regular files that `pattern` takes; false, said, when the directory cannot be read.
bool MatchingFiles(int dir_fd, std::string_view pattern, std::vector<std::string>* files,
                   std::string* messages) {
  std::vector<std::string> names;
  if (!platform::ListNames(dir_fd, &names)) {
    Say(messages, "General failure reading directory");
    return false;
  }
  for (std::string& name : names) {
    if (MatchName(pattern, name) && platform::IsRegularFile(dir_fd, name))
      files->push_back(std::move(name));
  }
  return true;
}

bool SyncDirectory(DirCalls& calls, int dir_fd, std::string* messages) {
  if (SyncDirectoryIfOffered(calls, dir_fd) == 0) return true;
  Say(messages, "Write fault error writing directory");
  return false;
}

int Delete(DirCalls& calls, const Command& command, int dir_fd, std::string* messages) {
  if (!ParamsAccepted(command, 1, messages)) return kRefused;
  const std::string& pattern = command.params[0];
  std::vector<std::string> files;
  if (!MatchingFiles(dir_fd, pattern, &files, messages)) return kFailed;
  if (files.empty()) {
    Say(messages, "File not found");
    return kFailed;
  }
  bool all = true, any = false;
  for (const std::string& name : files) {
    if (const int err = calls.Unlink(dir_fd, name); err == 0) {
      any = true;
    } else if (err != ENOENT) {  // gone meanwhile: that is what was asked
      all = false;
    }
  }
  if (!all) Say(messages, "Access denied");
  if (any && !SyncDirectory(calls, dir_fd, messages)) all = false;
  return all ? kDone : kFailed;
}

int Rename(DirCalls& calls, const Command& command, int dir_fd, std::string* messages) {
  if (!ParamsAccepted(command, 2, messages)) return kRefused;
  const std::string& pattern = command.params[0];
  const std::string& rename_template = command.params[1];
  std::vector<std::string> files;
  if (!MatchingFiles(dir_fd, pattern, &files, messages)) return kFailed;
  bool duplicate = files.empty(), denied = false, any = false;
  for (const std::string& name : files) {
    const std::string target = *RenameTarget(pattern, rename_template, name);
    // The target is made of the checked template and a name this directory holds, so only a
    // "/" could lead elsewhere; a backslash or ".." inside a name is an ordinary byte here, and
    // refusing them would strand a listing the deletion has already taken.
    if (target.empty() || target == "." || target == ".." ||
        target.find('/') != std::string::npos) {
      duplicate = true;
      continue;
    }
    if (const int err = platform::RenameWithoutReplacing(calls, dir_fd, name, target); err == 0) {
      any = true;
    } else if (err == EEXIST || err == ENOENT) {
      duplicate = true;
    } else {
      denied = true;
    }
  }
  if (duplicate) Say(messages, "Duplicate file name or file not found");
  if (denied) Say(messages, "Access denied");
  bool synced = !any || SyncDirectory(calls, dir_fd, messages);
  return duplicate || denied || !synced ? kFailed : kDone;
}

}  // namespace

int RunCommand(const Command& command, int dir_fd, std::string* messages, DirCalls& calls) {
  if (command.verb.empty()) return kDone;
  if (SameNoCase(command.verb, "DEL") || SameNoCase(command.verb, "ERASE")) {
    return Delete(calls, command, dir_fd, messages);
  }
  if (SameNoCase(command.verb, "REN") || SameNoCase(command.verb, "RENAME")) {
    return Rename(calls, command, dir_fd, messages);
  }
  Say(messages, "Bad command or file name");
  return kRefused;
}

}  // namespace cmdproc
