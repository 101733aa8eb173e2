// The command line of batch mode: bbsjoin --separator=yes|no|auto --strip-hyphens=yes|no
// [--recursive] [--dry-run] [--log=FILE [--log-append]] [--codepage=auto|437|850|866|1252|utf-8]
// [--color=auto|always|never] [DIR|LISTING...], or --help, or
// --version.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/build_settings.h"
#include "platform/display.h"

namespace bbsjoin {

// Whether an operand may name one listing rather than a directory: not where the program's
// code must fit one segment (MS-DOS), which has no room for it; there a listing operand is
// taken for a directory, and fails as one.
inline constexpr bool kListingOperands = !build::kSmallSegment;

// Exit code of a usage error: no failure gives it (DOS numbers stop at 162, 255 is Ctrl-C).
inline constexpr int kUsageExitCode = 64;

enum class SeparatorChoice { kNo, kYes, kAuto };

// --color: whether the dry run marks what a join drops with colour sequences.
enum class ColourChoice { kAuto, kAlways, kNever };

struct BatchOptions {
  SeparatorChoice separator = SeparatorChoice::kNo;
  bool strip_hyphens = false;
  bool recursive = false;
  bool dry_run = false;
  // --log: the file the run writes its log into too ("" for none); a view into the argument,
  // which lives as long as the program.
  std::string_view log;
  bool log_append = false;  // --log-append: onto the end of that file, not in its place
  platform::CodePage codepage = platform::CodePage::kAuto;  // the listings' code page, as shown
  ColourChoice colour = ColourChoice::kAuto;
  std::vector<std::string> dirs;  // in the order given; "." when none was given
  // For each of dirs, the listing an operand named in it (SplitListingOperands), else empty.
  std::vector<std::string> only;
};

enum class Command { kBatch, kHelp, kVersion, kUsageError };

struct ParsedArgs {
  Command command = Command::kUsageError;
  BatchOptions options;  // meaningful for kBatch
  std::string error;     // for kUsageError: what is wrong, one line without line end
};

// Parses the arguments after the program name. Options and directories may be mixed; "--"
// makes every later argument a directory. --help and --version stand alone: with any other
// argument (before "--") they are a usage error. Both answers must be given exactly once.
// --log=FILE is in `options` even for a usage error, so that the error can go there too.
// With `dos_habits`, /? is --help, and option names and values are taken in any letter case.
ParsedArgs ParseArgs(std::span<const std::string> args, bool dos_habits);

// The usage text, lines of at most 79 columns each ended with `line_end`, pointing at `manual`
// for the rest.
std::string UsageText(std::string_view manual, bool dos_habits, const char* line_end);

}  // namespace bbsjoin
