#include "area/area.h"

#include "area/change_check.h"
#include "area/complete.h"
#include "area/join_entries.h"
#include "area/keep_listing.h"
#include "area/left_over.h"
#include "area/new_listing.h"
#include "area/replace.h"
#include "area/run_state.h"
#include "area/sites.h"
#include "platform/dir_search.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/out_of_memory.h"
#include "platform/rename.h"
#include "platform/runerror.h"
#include "strutil/strutil.h"

namespace bbsjoin {

std::string StatusText(std::string_view shown) {
  constexpr int kNameWidth = 12;
  std::string text = "Reformatting ";
  text += shown;
  text +=
      strutil::RepeatChar(kNameWidth - static_cast<int>(platform::ShownNameColumns(shown)), ' ');
  text += "...";
  return text;
}

std::vector<std::string> CompleteLeftOvers(AreaHandler& handler) {
  const CompletionResult done = CompleteNewListings();
  for (const std::string& name : done.completed) {
    handler.Completed(name, Completion::kInterruptedRun);
  }
  // Nothing is deleted yet: a new listing that cannot be put in place ends the run before the
  // deletion could take the listings beside it. A failed search is passed over: the search of
  // the listings, next, meets the same failure and reports it; the new listings it missed
  // stay as they are.
  if (!done.error.ok()) platform::RunError(done.error, site::kCompleteListing, done.subject);
  return done.completed;
}

namespace {

// Whether `names` holds `name`: a plain loop, where std::find's unrolled one costs BBSJOIN.EXE's
// code segment a few hundred bytes.
bool Holds(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

// The identity of the file `name` now, as ChangedListings asks for it.
platform::Error IdentifyNow(void*, const std::string& name, platform::FileIdentity* identity) {
  return platform::IdentifyFile(name, identity);
}

// Joins (or copies) every listing the search finds into its new listing, in search order; a
// listing just completed is copied as it is, unasked. The run's own outputs go to
// `*run_outputs`, untouched.
std::vector<JoinedListing> JoinEachListing(AreaHandler& handler,
                                           const std::vector<std::string>& completed,
                                           std::vector<std::string>* run_outputs) {
  std::vector<JoinedListing> read;
  platform::DirSearch search;
  for (int status = search.FindFirst("files"); status == 0; status = search.FindNext()) {
    const std::string name = search.name();
    if (platform::IsRunOutput(name)) {
      // The run's own log, written to all along: no listing, left out of everything.
      run_outputs->push_back(name);
      continue;
    }
    if (Holds(completed, name)) {
      // Joined already, by the run that wrote it: copied unchanged, so that the deletion cannot
      // take it, and joining it again cannot lose a word.
      read.push_back({name, KeepListing(name)});
      continue;
    }
    const ListingPlan plan = handler.Found(name);
    bool ctrl_z_dropped = false;
    if (plan.action == ListingAction::kJoin) {
      read.push_back({name, JoinEntries(name, plan.flags, &ctrl_z_dropped)});
    } else {
      read.push_back({name, KeepListing(name, plan.action == ListingAction::kAddLineEnd
                                                  ? plan.line_end
                                                  : std::string_view())});
    }
    handler.Written(name, plan, ctrl_z_dropped);
  }
  // A search that failed (rather than found no further file) has not seen every listing, and
  // the deletion takes them all: end here, before anything is deleted.
  if (!search.error().ok()) platform::RunError(search.error(), site::kSearchListings, "files.*");
  return read;
}

// Whether the replacement may run: no listing changed or appeared since it was read, none held
// open elsewhere. Where one is, tells every listing as not replaced and why, and returns false.
bool CheckBeforeReplacing(AreaHandler& handler, const std::vector<JoinedListing>& read,
                          AreaResult* result) {
  // The deletion would take whatever a listing gained since it was read, and a listing made
  // after the search passed its place: run no command then.
  std::vector<std::string> found;
  platform::DirSearch again;
  for (int status = again.FindFirst("files"); status == 0; status = again.FindNext()) {
    if (!platform::IsRunOutput(again.name())) found.push_back(again.name());
  }
  if (!again.error().ok()) platform::RunError(again.error(), site::kSearchListings, "files.*");
  std::vector<std::string> changed = ChangedListings(read, IdentifyNow, nullptr);
  for (std::string& name : AppearedListings(read, found)) changed.push_back(name);
  if (!changed.empty()) {
    for (const JoinedListing& listing : read) {
      const std::string& name = listing.name;
      // Nothing was deleted, so every new listing is newer than what it was joined from, and
      // the next run may write over it: its time says so even where another program has since
      // put a new file in the listing's place.
      if (!platform::NameIsFree(name)) (void)platform::MarkWrittenNow(NewListingName(name));
      result->not_replaced.push_back(name);
      handler.NotReplaced(name, Holds(changed, name) ? kChangedReason : kBesideChangedReason);
    }
    for (const std::string& name : changed) handler.Changed(name);
    return false;
  }
  // A listing another program holds open would lose its data to the deletion but keep its name
  // until that program lets go, and the renaming behind it would fail: nothing is deleted then.
  bool any_in_use = false;
  for (const std::string& name : found) any_in_use = any_in_use || platform::InUseElsewhere(name);
  if (!any_in_use) return true;
  for (const JoinedListing& listing : read) {
    result->not_replaced.push_back(listing.name);
    handler.NotReplaced(listing.name,
                        platform::InUseElsewhere(listing.name) ? kInUseReason : kBesideInUseReason);
  }
  return false;
}

// Has the command processor delete the old listings and rename the new ones, the run's own
// outputs moved out of its way first; returns whether it could be started.
bool Replace(AreaHandler& handler, const std::vector<std::string>& run_outputs) {
  TheRunState().replacing = true;
  // Out of the deletion's way: the renaming puts each back, the run's writes following it (or,
  // where the system keeps an open file in its place, the deletion cannot take it either).
  for (const std::string& name : run_outputs) {
    if (const platform::Error e = platform::RenameNoReplace(name, NewListingName(name));
        !e.ok() && e.code() != platform::kSharingViolation) {
      platform::RunError(e, site::kMoveRunOutput, name);
    }
  }
  std::string not_started;
  const platform::Error e = ReplaceOldListings(&not_started);
  if (!e.ok()) handler.CommandProcessorNotStarted(NotStartedLine(not_started, e));
  return e.ok();
}

// The command processor's own results are not read; what it left on disk tells. A renaming it
// refused (a REN without wildcards) or stopped is finished here; each new listing still there
// is told as not replaced, with why.
void CheckAfterReplacing(AreaHandler& handler, const std::vector<JoinedListing>& read, bool started,
                         AreaResult* result) {
  for (const std::string& name : CompleteNewListings().completed) {
    handler.Completed(name, Completion::kCommandProcessor);
  }
  const std::vector<std::string> changed = ChangedListings(read, IdentifyNow, nullptr);
  for (const JoinedListing& listing : read) {
    const std::string_view why =
        WhyNotReplaced("", listing.name, !Holds(changed, listing.name), started);
    if (why.empty()) continue;
    result->not_replaced.push_back(listing.name);
    handler.NotReplaced(listing.name, why);
  }
}

}  // namespace

AreaResult RunArea(AreaHandler& handler) {
  AreaResult result;
  TheRunState().replacing = false;
  RefuseWhereCommandProcessorCannotWork();
  const std::vector<std::string> completed = CompleteLeftOvers(handler);
  RefuseToOverwriteOnlyCopies(handler);
  std::vector<std::string> run_outputs;
  const std::vector<JoinedListing> read = JoinEachListing(handler, completed, &run_outputs);
  handler.BeforeReplacement();
  if (!CheckBeforeReplacing(handler, read, &result)) return result;
  const bool started = Replace(handler, run_outputs);
  CheckAfterReplacing(handler, read, started, &result);
  TheRunState().replacing = false;
  return result;
}

void AreaOutOfMemory() {
  platform::RunError(platform::Error::Dos(platform::kOutOfMemory), site::kAreaOutOfMemory, ".",
                     TheRunState().replacing ? kOutOfMemoryReplacing : kOutOfMemoryBefore);
}

}  // namespace bbsjoin
