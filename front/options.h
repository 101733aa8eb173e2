// The command line of batch mode: bbsjoin --separator=yes|no|auto --strip-hyphens=yes|no
// [--recursive] [--dry-run] [DIR...], or --help, or --version.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace reformat {

// Exit code of a usage error: no failure gives it (DOS numbers stop at 162, 255 is Ctrl-C).
inline constexpr int kUsageExitCode = 64;

enum class SeparatorChoice { kNo, kYes, kAuto };

struct BatchOptions {
  SeparatorChoice separator = SeparatorChoice::kNo;
  bool strip_hyphens = false;
  bool recursive = false;
  bool dry_run = false;
  std::vector<std::string> dirs;  // in the order given; "." when none was given
};

enum class Command { kBatch, kHelp, kVersion, kUsageError };

struct ParsedArgs {
  Command command = Command::kUsageError;
  BatchOptions options;  // meaningful for kBatch
  std::string error;     // for kUsageError: what is wrong, one line without line end
};

// Parses the arguments after the program name. Options and directories may be mixed; "--"
// makes every later argument a directory. --help and --version stand alone: with any other
// argument (before "--") they are a usage error.
// Both answers must be given exactly once.
ParsedArgs ParseArgs(std::span<const std::string> args);

// The usage text, for standard output (--help) or standard error (a usage error).
std::string UsageText();

}  // namespace reformat
