#include "front/batch.h"

#include <optional>
#include <vector>

#include "area/area.h"
#include "area/run_state.h"
#include "area/sites.h"
#include "front/batch_area.h"
#include "front/batch_log.h"
#include "front/batch_plan.h"
#include "front/batch_walk.h"
#include "platform/batch_signals.h"
#include "platform/directory.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/guarded_step.h"
#include "platform/out_of_memory.h"
#include "platform/runerror.h"

namespace bbsjoin {

// Out of line, though main alone calls it: inlined there it costs BBSJOIN.EXE 60 bytes more.
[[gnu::noinline]] int RunBatch(BatchOptions options) {
  if constexpr (kListingOperands) SplitListingOperands(&options);
  platform::ReportFileSizeLimitAsDiskFull();
  platform::CatchStopSignals();
  platform::SetTextDisplay(platform::SystemTextDisplay(options.codepage));
  BatchLog out(options.recursive && platform::StandardErrorIsTerminal(), options.log);
  out.set_colour(options.colour == ColourChoice::kAlways ||
                 (options.colour == ColourChoice::kAuto && platform::OutputTakesColour()));
  BatchTotals totals;
  platform::SavedDirectory start;
  if (const platform::Error e = start.Save(); !e.ok()) {
    // Without a way back, no second directory could be reached.
    platform::RunError(e, site::kSaveDirectory, ".");
  }
  AreaIdentities ids;
  const std::vector<std::string> areas = CollectAreas(options, out, totals, &ids);
  std::size_t bytes = 0;
  bool no_memory = false;  // not even for the reserve an area's out-of-memory failure needs
  for (std::size_t i = 0; i < areas.size(); ++i) {
    // A stop request ends the batch here, between two directories: never inside one.
    if (platform::StopRequested() || out.closed() || no_memory) {
      totals.stopped = !no_memory;
      const std::size_t left = areas.size() - i;
      std::string line = "Stopped: ";
      platform::AppendNumber(&line, left);
      line += left == 1 ? " directory not done" : " directories not done";
      out.Line(line);
      break;
    }
    const std::string& path = areas[i];
    ++totals.directories;
    std::string line = "Directory: ";
    platform::AppendShownName(&line, path);
    out.Line(line);
    // Running out of memory fails this directory alone: on MS-DOS the blocks a failed step held
    // stay taken, so the batch goes on only while the reserve for the next such failure is there.
    no_memory = !platform::SetOutOfMemoryHandler(AreaOutOfMemory);
    if (no_memory) {
      NoteFailure(out, totals, platform::Error::Dos(platform::kOutOfMemory), site::kAreaOutOfMemory,
                  path, std::string(kOutOfMemoryBefore));
      continue;
    }
    // Counted only once the directory is through: a failed one counts as a failure alone.
    BatchTotals area;
    auto work = [&] {
      EnterArea(options, path, ids, i);
      static const std::string kDirectory;
      WorkInArea(options, kListingOperands ? OnlyListingOf(options, ids, i) : kDirectory, out, area,
                 &bytes);
    };
    if (const std::optional<platform::StepFailure> failure = platform::RunGuarded(work)) {
      // A listing put in place stays there, whatever failed afterwards.
      totals.completed += area.completed;
      TheRunState().Reset();
      const std::string subject = failure->subject == path || failure->subject == "."
                                      ? path
                                      : ChildPath(path, failure->subject);
      NoteFailure(out, totals, failure->error, failure->where, subject, failure->reason);
    } else {
      totals.joined += area.joined;
      totals.already_joined += area.already_joined;
      totals.not_replaced += area.not_replaced;
      totals.untouched += area.untouched;
      totals.completed += area.completed;
      if (area.without_listing > 0) NoteNoListing(out, totals, path);
    }
    if (const platform::Error e = start.Restore(); !e.ok()) {
      platform::RunError(e, site::kSaveDirectory, ".");
    }
    out.Progress(static_cast<int>(i + 1), static_cast<int>(areas.size()), bytes);
  }
  platform::SetOutOfMemoryHandler(nullptr);
  out.ClearProgress();
  out.Line(SummaryLine(totals, options.dry_run));
  return BatchExitCode(totals);
}

}  // namespace bbsjoin
