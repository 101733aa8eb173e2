#include <string>
#include <vector>

#include "front/batch.h"
#include "front/options.h"
#include "front/run.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/runerror.h"
#include "platform/write_all.h"

namespace {

std::string Usage(bool dos_habits) {
  return reformat::UsageText(platform::ManualReference(), dos_habits, platform::LineEnd());
}

}  // namespace

// Without arguments, the dialogue at the terminal; with any, batch mode.
int main(int argc, char** argv) {
  if (argc <= 1) return reformat::Run();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool dos_habits = platform::DosCommandLine();
  const reformat::ParsedArgs parsed = reformat::ParseArgs(args, dos_habits);
  switch (parsed.command) {
    case reformat::Command::kHelp:
      return platform::WriteAll(platform::StandardOutput(), Usage(dos_habits)).ok() ? 0 : 1;
    case reformat::Command::kVersion:
      return platform::WriteAll(platform::StandardOutput(),
                                std::string("bbsjoin ") + BBSJOIN_VERSION + platform::LineEnd())
                     .ok()
                 ? 0
                 : 1;
    case reformat::Command::kUsageError:
      (void)platform::WriteAll(
          platform::MessageOutput(),
          "bbsjoin: " + platform::ShowText(parsed.error) + platform::LineEnd() + Usage(dos_habits));
      return reformat::kUsageExitCode;
    case reformat::Command::kBatch:
      break;
  }
  return reformat::RunBatch(parsed.options);
}
