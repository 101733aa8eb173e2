// Batch mode's log: its lines on standard output, a progress line on a terminal's standard
// error, the counts of the run and the summary and exit code made of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "area/area.h"
#include "platform/error.h"
#include "platform/runerror.h"
#include "platform/write_all.h"

namespace bbsjoin {

// Exit code after a stop request (SIGINT, SIGTERM, SIGHUP, or the log's pipe closed), as after
// Ctrl-C in the dialogue.
inline constexpr int kStoppedExitCode = 255;

struct BatchTotals {
  int directories = 0;      // directories worked on, failed ones included
  int joined = 0;           // listings joined (or, in a dry run, that would be)
  int already_joined = 0;   // listings left as they were: nothing to join
  int not_replaced = 0;     // joined listings whose new listing is still there
  int completed = 0;        // listings an interrupted run left, put in place by this one
  int untouched = 0;        // directories left untouched: a separator was ambiguous
  int without_listing = 0;  // DIRs in which, or with `recursive` under which, no listing was found
  int failures = 0;         // directories where an operation failed
  int first_failure = 0;    // the DOS error number of the first failure
  bool stopped = false;     // a stop request ended the batch early
};

// Standard output gets whole lines, each with the system's line end; the progress line on a
// terminal's standard error is cleared before each, so the two never mix on one screen line.
class BatchLog {
 public:
  // `progress`: whether Progress shows anything; `log_name`: the run's own log (--log), which
  // platform::RunLog() has open, as the failure report names it.
  BatchLog(bool progress, std::string_view log_name) : progress_(progress), log_name_(log_name) {}

  // Writes `text` and the line end, and again into the run's own log; a log that cannot be
  // written ends the batch with the failure report.
  void Line(const std::string& text);
  // A reason line, as it is, to standard error or, on MS-DOS, into the log itself, and into the
  // run's own log; a failure there is ignored.
  void Error(const std::string& text);
  // Shows `done` of `all` directories and the listing bytes surveyed so far.
  void Progress(int done, int all, std::size_t bytes);
  void ClearProgress();
  // True once a write found its pipe closed by the reader: nothing more is written, and the
  // batch takes it for a stop request.
  bool closed() const { return closed_; }
  // Whether lines may mark text with colour sequences (--color).
  bool colour() const { return colour_; }
  void set_colour(bool colour) { colour_ = colour; }

 private:
  // Writes `text` to `handle`, unless closed(); returns its failure, other than a closed pipe.
  platform::Error Write(platform::SysHandle handle, const std::string& text);

  bool progress_;
  bool closed_ = false;
  std::string_view log_name_;
  bool shown_ = false;
  bool colour_ = false;
};

// The line that says listing `name` is left as it is (kKeep; with `copied`, copied and put back
// as it is, because the other listings of its directory are replaced), or gets (or in a dry run
// would get) a line end after its last line (kAddLineEnd).
std::string AlreadyJoinedLine(const std::string& name, ListingAction action, bool dry_run,
                              bool copied = false);

// The line that says a listing's join drops a Ctrl-Z with text behind it.
std::string CtrlZDroppedLine(const std::string& name);

// Counts listing `name` as already joined and logs AlreadyJoinedLine.
void NoteAlreadyJoined(BatchLog& out, BatchTotals& totals, const std::string& name,
                       ListingAction action = ListingAction::kKeep, bool dry_run = false,
                       bool copied = false);

// A failure of one directory: counted, its reason line (platform::MessageOutput) and then its
// report line in the log.
void NoteFailure(BatchLog& out, BatchTotals& totals, const platform::Error& error,
                 platform::Location where, const std::string& subject, const std::string& reason);

// Counts DIR `dir` as one without any listing (an unmounted file area looks so) and logs it.
void NoteNoListing(BatchLog& out, BatchTotals& totals, const std::string& dir);

// The summary line, without line end.
std::string SummaryLine(const BatchTotals& totals, bool dry_run);

// The exit code for `totals`, as RunBatch returns it.
int BatchExitCode(const BatchTotals& totals);

}  // namespace bbsjoin
