#include <string>
#include <vector>

#include "area/sites.h"
#include "front/batch.h"
#include "front/display_options.h"
#include "front/options.h"
#include "front/run.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/run_log.h"
#include "platform/runerror.h"
#include "platform/write_all.h"

namespace {

std::string Usage(bool dos_habits) {
  return bbsjoin::UsageText(platform::ManualReference(), dos_habits, platform::LineEnd());
}

}  // namespace

// Without arguments, the dialogue at the terminal; with any, batch mode.
int main(int argc, char** argv) {
  if (argc <= 1) return bbsjoin::Run();
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  const bool dos_habits = platform::DosCommandLine();
  bbsjoin::ParsedArgs parsed = bbsjoin::ParseArgs(args, dos_habits);
  if (const std::string_view log = parsed.options.log; !log.empty()) {
    // Before any line, so that a run that never got this far leaves no log at all.
    if (const platform::Error e = platform::OpenRunLog(log, parsed.options.log_append); !e.ok()) {
      platform::RunError(e, bbsjoin::site::kOpenLog, log);
    }
  }
  switch (parsed.command) {
    case bbsjoin::Command::kHelp: {
      // Its example shows a listing's text as the dry run would.
      platform::SetTextDisplay(platform::SystemTextDisplay(parsed.options.codepage));
      std::string text = Usage(dos_habits);
      text += bbsjoin::DryRunExample(platform::LineEnd());
      return platform::WriteAll(platform::StandardOutput(), text).ok() ? 0 : 1;
    }
    case bbsjoin::Command::kVersion: {
      std::string text = "bbsjoin " BBSJOIN_VERSION;
      text += platform::LineEnd();
      return platform::WriteAll(platform::StandardOutput(), text).ok() ? 0 : 1;
    }
    case bbsjoin::Command::kUsageError: {
      std::string text = "bbsjoin: ";
      platform::AppendShownName(&text, parsed.error);
      text += platform::LineEnd();
      text += Usage(dos_habits);
      (void)platform::WriteAll(platform::MessageOutput(), text);
      (void)platform::CopyToRunLog(text);
      return bbsjoin::kUsageExitCode;
    }
    case bbsjoin::Command::kBatch:
      break;
  }
  return bbsjoin::RunBatch(std::move(parsed.options));
}
