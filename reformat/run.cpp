#include "reformat/run.h"

#include <fcntl.h>
#include <signal.h>

#include "dos/console.h"
#include "dos/dir_lock.h"
#include "dos/dir_search.h"
#include "dos/runerror.h"
#include "reformat/change_check.h"
#include "reformat/join_entries.h"
#include "reformat/replace.h"
#include "reformat/run_lock.h"
#include "reformat/sites.h"
#include "strutil/strutil.h"

namespace reformat {

std::vector<std::string> JoinedListings;

namespace {

// The width a name is padded to in the status text, so that the dots line up.
constexpr int kNameWidth = 12;

void CheckConsole(const dos::Error& error, dos::Location where) {
  if (!error.ok()) dos::RunError(error, where, "terminal");
}

char UpperCase(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

bool AskYesNo(std::string_view Question) {
  CheckConsole(dos::WriteConsole(Question), site::kWriteQuestion);
  std::string line;
  for (;;) {
    CheckConsole(dos::ReadConsoleLine(&line), site::kReadAnswer);
    if (line.empty()) continue;
    const char answer = UpperCase(line[0]);
    if (answer == 'Y') return true;
    if (answer == 'N') return false;
  }
}

int Run() {
  // A file-size limit is then reported like a full disk instead of killing the program.
  ::signal(SIGXFSZ, SIG_IGN);
  if (const dos::Error error = dos::OpenConsole(); !error.ok()) {
    dos::RunError(error, site::kOpenConsole, "no terminal");
  }
  dos::ConsoleGuard console;
  // Held to the end, the command processor's work included; before anything is shown or asked.
  dos::DirLock lock;
  LockRunDirectory(&lock);

  CheckConsole(dos::ClearScreen(), site::kClearScreen);
  CheckConsole(dos::WriteConsole(std::string(kTitle) + "\r\n"), site::kWriteTitle);
  CheckConsole(dos::WriteConsole("\r\n"), site::kWriteEmptyLineAfterTitle);
  SeparatorMode = AskYesNo("Do your lines 2 onward have a separator character (eg a \"|\")? ");
  StripHyphens = AskYesNo("Do you want to strip out hyphenation? ");
  CheckConsole(dos::WriteConsole("\r\n"), site::kWriteEmptyLineAfterQuestions);

  std::vector<JoinedListing> joined;
  dos::DirSearch search;
  int SearchStatus = search.FindFirst("files");
  while (SearchStatus == 0) {
    const std::string& name = search.name();
    const std::string status =
        "Reformatting " + name +
        strutil::RepeatChar(kNameWidth - static_cast<int>(name.size()), ' ') + "...";
    CheckConsole(dos::WriteConsole(status), site::kWriteStatus);
    joined.push_back({name, JoinEntries(name)});
    JoinedListings.push_back(name);
    CheckConsole(dos::WriteConsole("Done.\r\n"), site::kWriteDone);
    SearchStatus = search.FindNext();
  }
  // A search that failed (rather than found no further file) has not seen every listing, and
  // the deletion below takes them all: end here, before anything is deleted.
  if (!search.error().ok()) dos::RunError(search.error(), site::kSearchListings, "files.*");

  CheckConsole(dos::WriteConsole("\r\n"), site::kWriteEmptyLineAfterListings);
  // The deletion would take whatever a listing gained since it was joined: run no command then.
  if (const auto changed = ChangedListings(joined, dos::IdentifyFile); !changed.empty()) {
    for (const std::string& name : JoinedListings) {
      CheckConsole(dos::WriteConsole(NotReplacedLine(name) + "\r\n"), site::kWriteNotReplaced);
    }
    for (const std::string& name : changed) {
      CheckConsole(dos::WriteConsole(ChangedLine(name) + "\r\n"), site::kWriteChanged);
    }
    return 1;
  }
  ReplaceOldListings();
  // The command processor's own results are not read; what it left on disk tells.
  const std::vector<std::string> left = NotReplaced(AT_FDCWD, JoinedListings);
  for (const std::string& name : left) {
    CheckConsole(dos::WriteConsole(NotReplacedLine(name) + "\r\n"), site::kWriteNotReplaced);
  }
  if (!left.empty()) return 1;
  CheckConsole(dos::WriteConsole("Processing complete.\r\n"), site::kWriteComplete);
  return 0;
}

}  // namespace reformat
