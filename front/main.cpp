#include <string>
#include <vector>

#include "front/batch.h"
#include "front/options.h"
#include "front/run.h"
#include "platform/runerror.h"
#include "platform/write_all.h"

// Without arguments, the dialogue at the terminal; with any, batch mode.
int main(int argc, char** argv) {
  if (argc <= 1) return reformat::Run();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const reformat::ParsedArgs parsed = reformat::ParseArgs(args);
  switch (parsed.command) {
    case reformat::Command::kHelp:
      return platform::WriteAll(platform::StandardOutput(), reformat::UsageText()).ok() ? 0 : 1;
    case reformat::Command::kVersion:
      return platform::WriteAll(platform::StandardOutput(),
                                std::string("bbsjoin ") + BBSJOIN_VERSION + "\n")
                     .ok()
                 ? 0
                 : 1;
    case reformat::Command::kUsageError:
      (void)platform::WriteAll(
          platform::StandardError(),
          "bbsjoin: " + platform::EscapeName(parsed.error) + "\n" + reformat::UsageText());
      return reformat::kUsageExitCode;
    case reformat::Command::kBatch:
      break;
  }
  return reformat::RunBatch(parsed.options);
}
