#include "front/options.h"

#include <optional>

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

}  // namespace

ParsedArgs ParseArgs(std::span<const std::string> args) {
  for (const std::string& arg : args) {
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
  bool only_dirs = false;
  for (const std::string& arg : args) {
    const std::string_view a = arg;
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

std::string UsageText() {
  return "usage: bbsjoin                      (the dialogue at the terminal)\n"
         "       bbsjoin --separator=yes|no|auto --strip-hyphens=yes|no [--recursive]\n"
         "               [--dry-run] [--] [DIR...]\n"
         "       bbsjoin --help | --version\n"
         "Joins the listings (files.*) of each DIR, or of the current directory, without\n"
         "questions. --recursive takes every directory below each DIR that holds a listing;\n"
         "--dry-run writes nothing and shows what the join would do. See bbsjoin(1).\n";
}

}  // namespace reformat
