// One file area: the work done on the listings of the current directory, shared by the dialogue
// and batch mode. Search, one new listing per listing found, the replacement, and the check of
// what the replacement left.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "area/complete.h"
#include "platform/error.h"
#include "rules/join.h"

namespace bbsjoin {

// What is written for one listing found.
enum class ListingAction {
  kJoin,  // its entries joined into "_" + name
  kKeep,  // its bytes copied unchanged into "_" + name, so the replacement puts it back as it is
  kAddLineEnd,  // copied as kKeep, with `line_end` added after its last line, which had none
};

struct ListingPlan {
  ListingAction action = ListingAction::kJoin;
  JoinFlags flags;
  std::string_view line_end = kLineEnd;  // kAddLineEnd: the line end the listing's lines use
};

// The caller's side of an area's run: its lines and its decisions. A failure inside these calls
// goes through platform::RunError, like the area's own.
class AreaHandler {
 public:
  virtual ~AreaHandler() = default;
  // Listing `name` was found; returns what to write for it. Nothing has been done to it yet.
  virtual ListingPlan Found(const std::string& name) = 0;
  // What Found would return for listing `name`, asked before anything is written or shown.
  virtual ListingPlan Plan(const std::string& name) = 0;
  // The new listing of `name` is written and on disk; `ctrl_z_dropped` when the join dropped a
  // Ctrl-Z that had text behind it.
  virtual void Written(const std::string& name, const ListingPlan& plan, bool ctrl_z_dropped) = 0;
  // Listing `name` was put in place from its new listing by the program itself (CompletedLine):
  // a recovery (kInterruptedRun), or the routine end of a renaming the command processor left.
  virtual void Completed(const std::string& name, Completion how) = 0;
  // Every listing found is written; the replacement runs next.
  virtual void BeforeReplacement() = 0;
  // The command processor could not be started: `line` (NotStartedLine) names it, the path
  // as it is, and says why. Called before NotReplaced.
  virtual void CommandProcessorNotStarted(const std::string& line) = 0;
  // The new listing of `name` is still there after the replacement; `reason` says why (one of
  // replace.h's reasons).
  virtual void NotReplaced(const std::string& name, std::string_view reason) = 0;
  // Listing `name` changed after its new listing was written, so nothing was replaced; called
  // after NotReplaced for every listing written.
  virtual void Changed(const std::string& name) = 0;
};

struct AreaResult {
  std::vector<std::string> not_replaced;  // listings whose new listing is still there
};

// The status text shown before a listing is joined: "Reformatting " and `shown` (the name as it
// is to be shown) padded to 12 columns, then "...", so that the dots line up.
std::string StatusText(std::string_view shown);

// Runs the area in the current directory, in phases: completes the left-overs (every new
// listing an interrupted run left whose name is free, CompleteLeftOvers; the failure report when
// a new listing beside its listing may be the only copy, RefuseToOverwriteOnlyCopies), joins
// each listing the search finds into its new listing as the handler plans it (a listing just
// completed is copied as it is, unasked), checks before replacing (no listing changed, appeared
// or held open elsewhere: else no command runs and every new listing is left behind), has the
// command processor replace the old listings, and checks after: completes what its renaming
// left and reports each new listing left behind with why. A failed file operation or search
// goes through platform::RunError before anything is deleted. A files.* that is one of the
// run's own outputs (platform::IsRunOutput) is no listing: never read, written or reported, and
// moved to its "_" name for the replacement, whose renaming puts it back. The caller holds the
// directory's lock (LockRunDirectory) throughout.
AreaResult RunArea(AreaHandler& handler);

// Why an area's work ran out of memory, as AreaOutOfMemory tells it: before the replacement,
// or once the command processor may have changed the area.
inline constexpr std::string_view kOutOfMemoryBefore = "out of memory; no listing here was changed";
inline constexpr std::string_view kOutOfMemoryReplacing =
    "out of memory while replacing; the next run finishes it";

// The end of an area's work that ran out of memory (platform::SetOutOfMemoryHandler): a
// failure of the current directory through platform::RunError, error 203 at
// site::kAreaOutOfMemory, with the reason above for how far RunArea had come.
[[noreturn]] void AreaOutOfMemory();

// Puts in place every new listing of the current directory whose name is free, reporting each
// to `handler` as Completion::kInterruptedRun; returns their names. A failure to search or
// rename goes through platform::RunError, after the others are done and reported.
std::vector<std::string> CompleteLeftOvers(AreaHandler& handler);

}  // namespace bbsjoin
