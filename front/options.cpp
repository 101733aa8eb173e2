#include "front/options.h"

#include <iterator>
#include <optional>

#include "front/display_options.h"

namespace bbsjoin {

namespace {

constexpr std::string_view kSeparator = "--separator=";
constexpr std::string_view kStripHyphens = "--strip-hyphens=";
constexpr std::string_view kLog = "--log=";

// Matches lower case only; under DOS habits Normalised has already lowered the value. An empty
// value gives nullopt like any unknown word.
std::optional<bool> YesNo(std::string_view value) {
  if (value == "yes") return true;
  if (value == "no") return false;
  return std::nullopt;
}

ParsedArgs Usage(std::string error) {
  ParsedArgs parsed;
  parsed.command = Command::kUsageError;
  parsed.error = std::move(error);
  return parsed;
}

// The string made once here rather than at each of the many call sites: BBSJOIN.EXE's code
// segment is nearly full.
[[gnu::noinline]] ParsedArgs Usage(const char* error) {
  return Usage(std::string(error));
}

// "`what_is_wrong`'`value`'": one place for the quoted argument, whose concatenation at each
// use costs BBSJOIN.EXE's code segment.
[[gnu::noinline]] ParsedArgs Usage(const char* what_is_wrong, std::string_view value) {
  std::string error = what_is_wrong;
  error += '\'';
  error += value;
  error += '\'';
  return Usage(std::move(error));
}

// An option as the parser compares it: lower-cased where DOS habits allow any case, and /? as
// --help.
std::string Normalised(const std::string& arg, bool dos_habits) {
  if (!dos_habits) return arg;
  if (arg == "/?") return "--help";
  // Only what starts with a hyphen is lowered, so a directory's name keeps its case.
  if (arg.empty() || arg[0] != '-') return arg;
  std::string lower = arg;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A DOS switch such as /S: a slash and one character, which names no directory.
bool IsDosSwitch(std::string_view a) {
  // "/S" is a switch, while "/.", "//" and "/BBS" stay directories.
  return a.size() == 2 && a[0] == '/' && a[1] != '.' && a[1] != '/' && a[1] != '\\';
}

// A directory as MS-DOS and Windows write it: '\\' for '/', and a final '"', all that Windows'
// argument rules leave of `"C:\\A B\\"` (a quote closed behind a final backslash), as that
// backslash. Neither character can stand in a name there.
void WriteAsDos(std::string& dir) {
  for (char& c : dir) {
    if (c == '/') c = '\\';
  }
  if (!dir.empty() && dir.back() == '"') dir.back() = '\\';
}

// Whether `normalised` is an option whose value is the whole next argument, as getopt_long takes
// it: a habit of Unix's that BBSJOIN.EXE, whose code segment has no room, leaves out.
bool TakesNextArgument(std::string_view normalised) {
  return !build::kSmallSegment && (normalised == kSeparator.substr(0, kSeparator.size() - 1) ||
                                   normalised == kStripHyphens.substr(0, kStripHyphens.size() - 1));
}

// Out of line, though ParseArgs alone calls it: inlined into main, its many ways out cost
// BBSJOIN.EXE 270 bytes more.
[[gnu::noinline]] ParsedArgs ParseCommand(std::span<const std::string> args, bool dos_habits) {
  for (const std::string& given : args) {
    const std::string arg = Normalised(given, dos_habits);
    if (arg == "--") break;
    if (arg != "--help" && arg != "--version") continue;
    // A script that added a word to them would otherwise take exit 0 for a run.
    if (args.size() != 1) return Usage("--help and --version take no other argument");
    return {arg == "--help" ? Command::kHelp : Command::kVersion, {}, {}};
  }
  ParsedArgs parsed;
  parsed.command = Command::kBatch;
  BatchOptions& options = parsed.options;
  std::optional<SeparatorChoice> separator;
  std::optional<bool> strip;
  bool log = false;
  bool append = false;
  DisplayOptionsGiven display;
  bool only_dirs = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string normalised = only_dirs ? arg : Normalised(arg, dos_habits);
    if (!only_dirs && TakesNextArgument(normalised)) {
      normalised += '=';
      if (i + 1 < args.size()) normalised = Normalised(normalised += args[++i], dos_habits);
    }
    const std::string_view a = normalised;
    if (!only_dirs && dos_habits && IsDosSwitch(a)) return Usage("unknown switch ", arg);
    if (only_dirs || a.empty() || a[0] != '-' || a == "-") {
      options.dirs.push_back(arg);
      if (dos_habits) WriteAsDos(options.dirs.back());
    } else if (a == "--") {
      only_dirs = true;
    } else if (a.starts_with(kSeparator)) {
      if (separator) return Usage("--separator given twice");
      const std::string_view value = a.substr(kSeparator.size());
      if (value == "auto") {
        separator = SeparatorChoice::kAuto;
      } else if (const std::optional<bool> yes = YesNo(value)) {
        separator = *yes ? SeparatorChoice::kYes : SeparatorChoice::kNo;
      } else {
        return Usage("--separator wants yes, no or auto, not ", value);
      }
    } else if (a.starts_with(kStripHyphens)) {
      if (strip) return Usage("--strip-hyphens given twice");
      const std::string_view value = a.substr(kStripHyphens.size());
      strip = YesNo(value);
      if (!strip) return Usage("--strip-hyphens wants yes or no, not ", value);
    } else if (const char* error = nullptr; ParseDisplayOption(a, &options, &display, &error)) {
      if (error != nullptr) return Usage(error);
    } else if (a == "--recursive") {
      if (options.recursive) return Usage("--recursive given twice");
      options.recursive = true;
    } else if (a == "--dry-run") {
      if (options.dry_run) return Usage("--dry-run given twice");
      options.dry_run = true;
    } else if (a.starts_with(kLog)) {
      // Taken by ParseArgs, here only checked.
      if (log) return Usage("--log given twice");
      log = true;
      if (a.size() == kLog.size()) return Usage("--log wants a file name: --log=FILE");
    } else if (a == "--log-append") {
      if (append) return Usage("--log-append given twice");
      append = true;
    } else {
      return Usage("unknown option ", arg);
    }
  }
  // A choice that drops words has no safe default.
  if (!separator) return Usage("--separator=yes|no|auto is required");
  if (!strip) return Usage("--strip-hyphens=yes|no is required");
  if (append && !log) return Usage("--log-append goes with --log=FILE");
  options.separator = *separator;
  options.strip_hyphens = *strip;
  if (options.dirs.empty()) options.dirs.push_back(".");
  return parsed;
}

}  // namespace

ParsedArgs ParseArgs(std::span<const std::string> args, bool dos_habits) {
  ParsedArgs parsed = ParseCommand(args, dos_habits);
  // Whatever else is wrong: a usage error goes into the log too.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& given = args[i];
    if (given == "--") break;
    const std::string arg = Normalised(given, dos_habits);
    // Another option's value, whatever it holds, names no log.
    if (TakesNextArgument(arg)) {
      ++i;
      continue;
    }
    // The name as typed: lower-casing is for the option, not the file.
    if (arg.starts_with(kLog) && parsed.options.log.empty()) {
      parsed.options.log = std::string_view(given).substr(kLog.size());
    }
    if (arg == "--log-append") parsed.options.log_append = true;
  }
  return parsed;
}

std::string UsageText(std::string_view manual, bool dos_habits, const char* line_end) {
  static constexpr const char* kLines[] = {
      "usage: bbsjoin                      (the dialogue at the terminal)",
      "       bbsjoin --separator=yes|no|auto --strip-hyphens=yes|no [--recursive]",
      "               [--dry-run] [--log=FILE [--log-append]] [--] [DIR...]",
      nullptr,  // the display options' synopsis, where there are any
      "       bbsjoin --help | --version",
      "Joins the listings (files.*) of each DIR, or of the current directory, without",
      "questions. A separator answer of yes drops the first word (a separator such as",
      "|) of each continuation line; auto decides for each listing, and leaves a",
      "directory as it is when it cannot tell. A strip-hyphens answer of yes joins a",
      "word split by a hyphen at a line's end when the next line continues the entry.",
      "The lines before the first entry become one line that begins with a blank.",
      "--recursive takes every directory below each DIR that holds a listing;",
      "--dry-run writes nothing and shows what the join would do: the first entries",
      "changed, before and after, and the words the join drops.",
      "--log=FILE writes every line, reasons included, into FILE too (made anew, or",
      "added at its end with --log-append); a listing that is FILE is skipped.",
      nullptr,  // the listing operand's line and the display options' lines
      "Exit codes: 0 all done; 1 a listing not replaced, a directory left untouched,",
      "or no listing in a DIR; 2 to 162 the DOS error number of the first failure (11",
      "not a listing, 33 another run holds the directory); 64 a usage error; 203 out",
      "of memory; 255 stopped (a signal, or the log's pipe closed).",
      "Options may be typed in any letter case; /? shows this help.",
  };
  std::string text;
  bool synopsis = true;
  for (const char* line : kLines) {
    // The last line is for DOS habits alone.
    if (line == kLines[std::size(kLines) - 1] && !dos_habits) break;
    if (line != nullptr) {
      text += line;
    } else if (synopsis) {
      synopsis = false;
      if (DisplayOptionsSynopsis().empty()) continue;
      text += "              ";
      text += DisplayOptionsSynopsis();
    } else {
      if constexpr (kListingOperands) {
        text += "A DIR may be a LISTING (a files.* named instead of its directory): it is";
        text += line_end;
        text += "joined alone, and the others there are kept.";
        text += line_end;
      }
      for (const char* help : DisplayOptionsHelp()) {
        text += help;
        text += line_end;
      }
      continue;
    }
    text += line_end;
  }
  text += "See ";
  text += manual;
  text += '.';
  text += line_end;
  return text;
}

}  // namespace bbsjoin
