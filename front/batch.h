// Batch mode: the listings of many file areas joined with answers given on the command line,
// without a terminal. Each directory is an area of its own (RunArea); a failure in one is
// reported for it and the batch goes on with the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "front/options.h"
#include "rules/survey.h"

namespace reformat {

// Exit code after a stop request (SIGINT, SIGTERM, SIGHUP), as after Ctrl-C in the dialogue.
inline constexpr int kStoppedExitCode = 255;

struct BatchTotals {
  int directories = 0;     // directories worked on, failed ones included
  int joined = 0;          // listings joined (or, in a dry run, that would be)
  int already_joined = 0;  // listings left as they were: nothing to join
  int not_replaced = 0;    // joined listings whose new listing is still there
  int completed = 0;       // listings an interrupted run left, put in place by this one
  int untouched = 0;       // directories left untouched: a separator was ambiguous
  int failures = 0;        // directories where an operation failed
  int first_failure = 0;   // the DOS error number of the first failure
  bool stopped = false;    // a stop request ended the batch early
};

// Runs the batch the options describe, writing its lines to standard output. Returns the exit
// code: 0 when everything was joined and put in place, 1 when a listing was not replaced or a
// directory left untouched, otherwise the DOS error number of the first failure; or
// kStoppedExitCode.
int RunBatch(const BatchOptions& options);

// The exit code for `totals`, as RunBatch returns it.
int BatchExitCode(const BatchTotals& totals);

// The summary line, without line end.
std::string SummaryLine(const BatchTotals& totals, bool dry_run);

// The text of each line DisagreeingLines names, behind its leading blanks ("" for none).
using LineStarts = std::array<std::string, ListingSurvey::kNamed>;

// Why a listing's separator is ambiguous, for the line that says so: the counts, then each
// disagreeing line's number with the start of its text, escaped and cut short.
std::string AmbiguityReason(const ListingSurvey& survey, const LineStarts& starts = {});

// An area's path as platform::EnterWalkedDirectory takes it: the DIR it was found under first.
struct EnteredPath {
  std::string path;
  std::size_t top_length = 0;  // the DIR's bytes at the start of `path`
};

// `path`, an area found under DIR `top` (ChildPath's), with `top` at its start.
EnteredPath WalkedPath(const std::string& top, const std::string& path);

// The path of `name` inside directory `dir`, as a user would write it ("." adds nothing).
std::string ChildPath(std::string_view dir, std::string_view name);

}  // namespace reformat
