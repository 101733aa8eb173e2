#include "front/run.h"

#include "area/area.h"
#include "area/change_check.h"
#include "area/join_entries.h"
#include "area/replace.h"
#include "area/run_lock.h"
#include "area/sites.h"
#include "platform/console.h"
#include "platform/dir_lock.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/out_of_memory.h"
#include "platform/runerror.h"

namespace bbsjoin {

namespace {

// Each caller passes a location of its own, so that even two writes of the same empty line stay
// distinct.
void CheckConsole(const platform::Error& error, platform::Location where) {
  if (!error.ok()) platform::RunError(error, where, "terminal");
}

// Writes `line` and a line end to the console, checked at `where`.
void WriteLine(std::string line, platform::Location where) {
  line += "\r\n";
  CheckConsole(platform::WriteConsole(line), where);
}

char UpperCase(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

bool AskYesNo(std::string_view Question) {
  CheckConsole(platform::WriteConsole(Question), site::kWriteQuestion);
  std::string line;
  for (;;) {
    CheckConsole(platform::ReadConsoleLine(&line), site::kReadAnswer);
    // An empty line must be skipped before `line[0]` is read. Only the first character counts:
    // "yes" is a Y, while "maybe" or " y" is ignored and another line is read.
    if (line.empty()) continue;
    const char answer = UpperCase(line[0]);
    if (answer == 'Y') return true;
    if (answer == 'N') return false;
  }
}

namespace {

// The dialogue's side of the area: the answers for every listing, status lines on the console.
class DialogueArea : public AreaHandler {
 public:
  explicit DialogueArea(JoinFlags flags) : flags_(flags) {}

  ListingPlan Found(const std::string& name) override {
    CheckConsole(platform::WriteConsole(StatusText(platform::ShowNameOnConsole(name))),
                 site::kWriteStatus);
    return Plan(name);
  }
  ListingPlan Plan(const std::string&) override { return {ListingAction::kJoin, flags_}; }
  void Written(const std::string&, const ListingPlan&, bool ctrl_z_dropped) override {
    CheckConsole(
        platform::WriteConsole(ctrl_z_dropped ? "Done. (Ctrl-Z dropped: text behind it kept)\r\n"
                                              : "Done.\r\n"),
        site::kWriteDone);
  }
  void Completed(const std::string& name, Completion how) override {
    WriteLine(CompletedLine(platform::ShowNameOnConsole(name), how), site::kWriteCompleted);
  }
  void BeforeReplacement() override {
    CheckConsole(platform::WriteConsole("\r\n"), site::kWriteEmptyLineAfterListings);
  }
  void CommandProcessorNotStarted(const std::string& line) override {
    WriteLine(platform::ShowNameOnConsole(line), site::kWriteNotStarted);
  }
  void NotReplaced(const std::string& name, std::string_view reason) override {
    WriteLine(NotReplacedLine(platform::ShowNameOnConsole(name), reason), site::kWriteNotReplaced);
  }
  void Changed(const std::string& name) override {
    WriteLine(ChangedLine(platform::ShowNameOnConsole(name)), site::kWriteChanged);
  }

 private:
  JoinFlags flags_;
};

}  // namespace

int Run() {
  platform::ReportFileSizeLimitAsDiskFull();
  if (const platform::Error error = platform::OpenConsole(); !error.ok()) {
    platform::RunError(error, site::kOpenConsole, "no terminal");
  }
  platform::ConsoleGuard console;
  // For the failure report; the console's own lines go through ShowNameOnConsole.
  platform::SetTextDisplay(platform::SystemTextDisplay(platform::CodePage::kAuto));
  // Held to the end, the command processor's work included; before anything is shown or asked.
  platform::DirLock lock;
  // A stale lock is taken over without a word: the sysop is at the screen, and the log is
  // batch mode's.
  (void)LockRunDirectory(&lock);

  CheckConsole(platform::ClearScreen(), site::kClearScreen);
  WriteLine(std::string(kTitle), site::kWriteTitle);
  CheckConsole(platform::WriteConsole("\r\n"), site::kWriteEmptyLineAfterTitle);
  JoinFlags flags;
  flags.separator_mode =
      AskYesNo("Do your lines 2 onward have a separator character (eg a \"|\")? ");
  flags.strip_hyphens = AskYesNo("Do you want to strip out hyphenation? ");
  CheckConsole(platform::WriteConsole("\r\n"), site::kWriteEmptyLineAfterQuestions);

  // Every listing looked at before the first is joined: a FILES.ZIP ends the run with nothing
  // written, its reason on a line of its own rather than behind a status line.
  RefuseForeignListings();
  DialogueArea dialogue(flags);
  // Out of memory ends the dialogue with its report and reason, like any other failure.
  (void)platform::SetOutOfMemoryHandler(AreaOutOfMemory);
  if (!RunArea(dialogue).not_replaced.empty()) return 1;
  CheckConsole(platform::WriteConsole("Processing complete.\r\n"), site::kWriteComplete);
  return 0;
}

}  // namespace bbsjoin
