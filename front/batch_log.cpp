/*
 * Turns a batch's results into text lines and counts, and decides the exit code from those counts.
 * The note functions each raise a counter in the shared totals and then log a line, so the summary
 * and exit code computed at the end agree with what was reported. Lines go to standard output and
 * are copied to the run log, while the progress display goes to standard error and is wiped before
 * other text appears. Once an output's reader has gone, the log is closed for the rest of the run
 * and later writes are dropped.
 */
#include "front/batch_log.h"

#include "area/sites.h"
#include "platform/batch_signals.h"
#include "platform/display.h"
#include "platform/run_log.h"
#include "platform/write_all.h"

namespace bbsjoin {

namespace {

// The failure report's line as the log has it: with the log's line end, like every other.
std::string ReportLine(int code, platform::Location where) {
  std::string line = platform::FormatRunError(code, where);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Appends count `n` and `what` to *line. Counts are never negative; one way of writing them
// keeps BBSJOIN.EXE's code small.
void AddCount(std::string* line, int n, const char* what) {
  platform::AppendNumber(line, static_cast<unsigned>(n));
  *line += what;
}

}  // namespace

platform::Error BatchLog::Write(platform::SysHandle handle, const std::string& text) {
  // A closed log reports success, so callers need no check of their own. The flag covers both
  // standard output and standard error, whichever was found closed first.
  if (closed_) return platform::Error();
  const platform::Error e = platform::WriteAll(handle, text);
  // A reader that has gone (`| head`) wants no more: the batch stops as on a signal.
  if (e.ok() || !platform::PipeClosed(e)) return e;
  closed_ = true;
  return platform::Error();
}

void BatchLog::Line(const std::string& text) {
  ClearProgress();
  std::string line = text;
  line += platform::LineEnd();
  std::string_view failed = "standard output";
  platform::Error e = Write(platform::StandardOutput(), line);
  // Success includes a reader that has gone, so the run log still receives the line after standard
  // output has closed.
  if (e.ok()) {
    e = platform::CopyToRunLog(line);
    failed = log_name_;
  }
  // With a handler still set, RunError would hand the failure to the guarded step, and it would
  // count against one directory.
  if (!e.ok()) {
    // No log is left to write to: the batch ends, not only the directory under way.
    platform::SetFailureHandler(nullptr);
    platform::CloseRunLog();
    ClearProgress();
    platform::RunError(e, site::kWriteLog, failed);
  }
}

// Write failures are ignored here, unlike in Line, so reporting a failure cannot itself end the
// batch.
void BatchLog::Error(const std::string& text) {
  ClearProgress();
  (void)Write(platform::MessageOutput(), text);
  (void)platform::CopyToRunLog(text);
}

void BatchLog::Progress(int done, int all, std::size_t bytes) {
  if (!progress_) return;
  std::string line = "\r";
  AddCount(&line, done, " of ");
  AddCount(&line, all, " directories, ");
  platform::AppendNumber(&line, bytes);
  // The escape sequence erases the rest of the row, so a shorter text leaves no remains of a
  // longer one.
  line += " bytes\x1b[K";
  (void)Write(platform::StandardError(), line);
  shown_ = true;
}

void BatchLog::ClearProgress() {
  // Without a progress display on screen, no control characters reach standard error.
  if (!shown_) return;
  (void)Write(platform::StandardError(), "\r\x1b[K");
  shown_ = false;
}

std::string AlreadyJoinedLine(const std::string& name, ListingAction action, bool dry_run,
                              bool copied) {
  std::string line = "Already joined: ";
  platform::AppendShownName(&line, name);
  // `copied` matters only for a kept listing, and `dry_run` only for one that gains a line end.
  if (action == ListingAction::kKeep) {
    line += copied ? " (copied and put back as it is: the other listings are replaced)"
                   : " (left as it is)";
  } else {
    line += dry_run ? " (a line end would be added after its last line)"
                    : " (a line end added after its last line)";
  }
  return line;
}

std::string CtrlZDroppedLine(const std::string& name) {
  std::string line = "Ctrl-Z inside: ";
  platform::AppendShownName(&line, name);
  line += " (dropped; the text behind it is part of the listing)";
  return line;
}

void NoteAlreadyJoined(BatchLog& out, BatchTotals& totals, const std::string& name,
                       ListingAction action, bool dry_run, bool copied) {
  ++totals.already_joined;
  out.Line(AlreadyJoinedLine(name, action, dry_run, copied));
}

void NoteFailure(BatchLog& out, BatchTotals& totals, const platform::Error& error,
                 platform::Location where, const std::string& subject, const std::string& reason) {
  ++totals.failures;
  // Later failures only raise the count: codes 5 and then 2 leave 5 here, with two failures.
  if (totals.first_failure == 0) totals.first_failure = error.code();
  // The message goes out first because Line may end the program.
  out.Error(platform::FormatErrorLine(subject, reason));
  out.Line(ReportLine(error.code(), where));
}

void NoteNoListing(BatchLog& out, BatchTotals& totals, const std::string& dir) {
  ++totals.without_listing;
  std::string line = "No listing: ";
  platform::AppendShownName(&line, dir);
  line += " (no files.* found)";
  out.Line(line);
}

std::string SummaryLine(const BatchTotals& totals, bool dry_run) {
  std::string line = dry_run ? "Summary (dry run): " : "Summary: ";
  AddCount(&line, totals.directories, totals.directories == 1 ? " directory, " : " directories, ");
  AddCount(&line, totals.joined, dry_run ? " listings to join, " : " listings joined, ");
  AddCount(&line, totals.already_joined, " already joined, ");
  if (!dry_run) AddCount(&line, totals.not_replaced, " not replaced, ");
  if (!dry_run) AddCount(&line, totals.completed, " completed, ");
  AddCount(&line, totals.untouched, " left untouched, ");
  AddCount(&line, totals.failures, " failures");
  if (totals.stopped) line += ", stopped early";
  return line;
}

int BatchExitCode(const BatchTotals& totals) {
  // A stop outranks a failure, and a failure outranks the plain 1: code 5 with two listings not
  // replaced returns 5.
  if (totals.stopped) return kStoppedExitCode;
  if (totals.first_failure != 0) return totals.first_failure & 0xFF;
  if (totals.not_replaced > 0 || totals.untouched > 0 || totals.without_listing > 0) return 1;
  return 0;
}

}  // namespace bbsjoin
