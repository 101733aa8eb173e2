#include <string>
#include <vector>

#include "dos/runerror.h"
#include "dos/write_all.h"
#include "front/batch.h"
#include "front/options.h"
#include "front/run.h"

// Without arguments, the dialogue at the terminal; with any, batch mode.
int main(int argc, char** argv) {
  if (argc <= 1) return reformat::Run();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const reformat::ParsedArgs parsed = reformat::ParseArgs(args);
  switch (parsed.command) {
    case reformat::Command::kHelp:
      return dos::WriteAll(dos::StandardOutput(), reformat::UsageText()).ok() ? 0 : 1;
    case reformat::Command::kVersion:
      return dos::WriteAll(dos::StandardOutput(), std::string("bbsjoin ") + BBSJOIN_VERSION + "\n")
                     .ok()
                 ? 0
                 : 1;
    case reformat::Command::kUsageError:
      (void)dos::WriteAll(dos::StandardError(), "bbsjoin: " + dos::EscapeName(parsed.error) + "\n" +
                                                    reformat::UsageText());
      return reformat::kUsageExitCode;
    case reformat::Command::kBatch:
      break;
  }
  return reformat::RunBatch(parsed.options);
}
