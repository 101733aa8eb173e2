#include "front/options.h"

#include <iterator>
#include <optional>

#include "front/display_options.h"

namespace reformat {

namespace {

constexpr std::string_view kSeparator = "--separator=";
constexpr std::string_view kStripHyphens = "--strip-hyphens=";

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

// An option as the parser compares it: lower-cased where DOS habits allow any case, and /? as
// --help.
std::string Normalised(const std::string& arg, bool dos_habits) {
  if (!dos_habits) return arg;
  if (arg == "/?") return "--help";
  if (arg.empty() || arg[0] != '-') return arg;
  std::string lower = arg;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A DOS switch such as /S: a slash and one character, which names no directory.
bool IsDosSwitch(std::string_view a) {
  return a.size() == 2 && a[0] == '/' && a[1] != '.' && a[1] != '/' && a[1] != '\\';
}

}  // namespace

ParsedArgs ParseArgs(std::span<const std::string> args, bool dos_habits) {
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
  DisplayOptionsGiven display;
  bool only_dirs = false;
  for (const std::string& arg : args) {
    const std::string normalised = only_dirs ? arg : Normalised(arg, dos_habits);
    const std::string_view a = normalised;
    if (!only_dirs && dos_habits && IsDosSwitch(a)) return Usage("unknown switch '" + arg + "'");
    if (only_dirs || a.empty() || a[0] != '-' || a == "-") {
      options.dirs.push_back(arg);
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
        return Usage("--separator wants yes, no or auto, not '" + std::string(value) + "'");
      }
    } else if (a.starts_with(kStripHyphens)) {
      if (strip) return Usage("--strip-hyphens given twice");
      const std::string_view value = a.substr(kStripHyphens.size());
      strip = YesNo(value);
      if (!strip) return Usage("--strip-hyphens wants yes or no, not '" + std::string(value) + "'");
    } else if (const char* error = nullptr; ParseDisplayOption(a, &options, &display, &error)) {
      if (error != nullptr) return Usage(error);
    } else if (a == "--recursive") {
      if (options.recursive) return Usage("--recursive given twice");
      options.recursive = true;
    } else if (a == "--dry-run") {
      if (options.dry_run) return Usage("--dry-run given twice");
      options.dry_run = true;
    } else {
      return Usage("unknown option '" + arg + "'");
    }
  }
  // A choice that drops words has no safe default.
  if (!separator) return Usage("--separator=yes|no|auto is required");
  if (!strip) return Usage("--strip-hyphens=yes|no is required");
  options.separator = *separator;
  options.strip_hyphens = *strip;
  if (options.dirs.empty()) options.dirs.push_back(".");
  return parsed;
}

std::string UsageText(std::string_view manual, bool dos_habits, const char* line_end) {
  static constexpr const char* kLines[] = {
      "usage: bbsjoin                      (the dialogue at the terminal)",
      "       bbsjoin --separator=yes|no|auto --strip-hyphens=yes|no [--recursive]",
      nullptr,  // "               [--dry-run]", the display options, " [--] [DIR...]"
      "       bbsjoin --help | --version",
      "Joins the listings (files.*) of each DIR, or of the current directory, without",
      "questions. A separator answer of yes drops the first word (a separator such as",
      "|) of each continuation line; auto decides for each listing, and leaves a",
      "directory as it is when it cannot tell. A strip-hyphens answer of yes joins a",
      "word split by a hyphen at a line's end. --recursive takes every directory",
      "below each DIR that holds a listing; --dry-run writes nothing and shows what",
      "the join would do: the first entries changed, before and after, and the words",
      "the join drops.",
      nullptr,  // the display options' lines
      "Exit codes: 0 all done; 1 a listing not replaced or a directory left untouched;",
      "2 to 162 the DOS error number of the first failure (11 not a listing, 33",
      "another run holds the directory); 64 a usage error; 203 out of memory",
      "(MS-DOS); 255 stopped (a signal, or the log's pipe closed).",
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
      text += "               [--dry-run]";
      text += DisplayOptionsSynopsis();
      text += " [--] [DIR...]";
      synopsis = false;
    } else {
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

}  // namespace reformat
