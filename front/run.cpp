#include "front/run.h"

#include "area/area.h"
#include "area/change_check.h"
#include "area/replace.h"
#include "area/run_lock.h"
#include "area/sites.h"
#include "dos/console.h"
#include "dos/dir_lock.h"
#include "dos/file.h"
#include "dos/runerror.h"

namespace reformat {

namespace {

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

namespace {

// The dialogue's side of the area: the answers for every listing, status lines on the console.
class DialogueArea : public AreaHandler {
 public:
  explicit DialogueArea(JoinFlags flags) : flags_(flags) {}

  ListingPlan Found(const std::string& name) override {
    CheckConsole(dos::WriteConsole(StatusText(name)), site::kWriteStatus);
    return {ListingAction::kJoin, flags_};
  }
  void Written(const std::string&, const ListingPlan&, bool ctrl_z_dropped) override {
    CheckConsole(
        dos::WriteConsole(ctrl_z_dropped ? "Done. (Ctrl-Z dropped: text behind it kept)\r\n"
                                         : "Done.\r\n"),
        site::kWriteDone);
  }
  void Completed(const std::string& name, Completion how) override {
    CheckConsole(dos::WriteConsole(CompletedLine(name, how) + "\r\n"), site::kWriteCompleted);
  }
  void BeforeReplacement() override {
    CheckConsole(dos::WriteConsole("\r\n"), site::kWriteEmptyLineAfterListings);
  }
  void CommandProcessorNotStarted(const std::string& line) override {
    CheckConsole(dos::WriteConsole(line + "\r\n"), site::kWriteNotStarted);
  }
  void NotReplaced(const std::string& name) override {
    CheckConsole(dos::WriteConsole(NotReplacedLine(name) + "\r\n"), site::kWriteNotReplaced);
  }
  void Changed(const std::string& name) override {
    CheckConsole(dos::WriteConsole(ChangedLine(name) + "\r\n"), site::kWriteChanged);
  }

 private:
  JoinFlags flags_;
};

}  // namespace

int Run() {
  dos::ReportFileSizeLimitAsDiskFull();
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
  JoinFlags flags;
  flags.separator_mode =
      AskYesNo("Do your lines 2 onward have a separator character (eg a \"|\")? ");
  flags.strip_hyphens = AskYesNo("Do you want to strip out hyphenation? ");
  CheckConsole(dos::WriteConsole("\r\n"), site::kWriteEmptyLineAfterQuestions);

  DialogueArea dialogue(flags);
  if (!RunArea(dialogue).not_replaced.empty()) return 1;
  CheckConsole(dos::WriteConsole("Processing complete.\r\n"), site::kWriteComplete);
  return 0;
}

}  // namespace reformat
