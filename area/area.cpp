#include "area/area.h"

#include <algorithm>

#include "area/change_check.h"
#include "area/complete.h"
#include "area/join_entries.h"
#include "area/keep_listing.h"
#include "area/left_over.h"
#include "area/new_listing.h"
#include "area/replace.h"
#include "area/sites.h"
#include "platform/dir_search.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/rename.h"
#include "platform/runerror.h"
#include "strutil/strutil.h"

namespace bbsjoin {

std::string StatusText(std::string_view shown) {
  constexpr int kNameWidth = 12;
  std::string text = "Reformatting ";
  text += shown;
  text += strutil::RepeatChar(kNameWidth - static_cast<int>(shown.size()), ' ');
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

// Names each of `names` as not replaced, for reasons the run does not know.
void TellNotReplaced(AreaHandler& handler, const std::vector<std::string>& names) {
  for (const std::string& name : names) handler.NotReplaced(name, {});
}

}  // namespace

AreaResult RunArea(AreaHandler& handler) {
  AreaResult result;
  RefuseWhereCommandProcessorCannotWork();
  const std::vector<std::string> completed = CompleteLeftOvers(handler);
  RefuseToOverwriteOnlyCopies(handler);
  std::vector<JoinedListing> read;
  std::vector<std::string> written;  // in search order
  std::vector<std::string> run_outputs;
  platform::DirSearch search;
  int SearchStatus = search.FindFirst("files");
  while (SearchStatus == 0) {
    const std::string name = search.name();
    if (platform::IsRunOutput(name)) {
      // The run's own log, written to all along: no listing, left out of everything.
      run_outputs.push_back(name);
      SearchStatus = search.FindNext();
      continue;
    }
    if (std::find(completed.begin(), completed.end(), name) != completed.end()) {
      // Joined already, by the run that wrote it: copied unchanged, so that the deletion cannot
      // take it, and joining it again cannot lose a word.
      read.push_back({name, KeepListing(name)});
    } else {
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
    written.push_back(name);
    SearchStatus = search.FindNext();
  }
  // A search that failed (rather than found no further file) has not seen every listing, and
  // the deletion below takes them all: end here, before anything is deleted.
  if (!search.error().ok()) platform::RunError(search.error(), site::kSearchListings, "files.*");

  handler.BeforeReplacement();
  // The deletion would take whatever a listing gained since it was read, and a listing made
  // after the search passed its place: run no command then.
  std::vector<std::string> found;
  platform::DirSearch again;
  for (int status = again.FindFirst("files"); status == 0; status = again.FindNext()) {
    if (!platform::IsRunOutput(again.name())) found.push_back(again.name());
  }
  if (!again.error().ok()) platform::RunError(again.error(), site::kSearchListings, "files.*");
  std::vector<std::string> changed =
      ChangedListings(read, [](const std::string& name, platform::FileIdentity* id) {
        return platform::IdentifyFile(name, id);
      });
  for (std::string& name : AppearedListings(read, found)) changed.push_back(name);
  if (!changed.empty()) {
    // Nothing was deleted, so every new listing is newer than what it was joined from, and
    // the next run may write over it: its time says so even where another program has since
    // put a new file in the listing's place.
    for (const std::string& name : written) {
      if (!platform::NameIsFree(name)) (void)platform::MarkWrittenNow(NewListingName(name));
    }
    result.not_replaced = written;
    TellNotReplaced(handler, result.not_replaced);
    for (const std::string& name : changed) handler.Changed(name);
    return result;
  }
  // A listing another program holds open would lose its data to the deletion but keep its name
  // until that program lets go, and the renaming behind it would fail: nothing is deleted then.
  bool any_in_use = false;
  for (const std::string& name : found) any_in_use = any_in_use || platform::InUseElsewhere(name);
  if (any_in_use) {
    result.not_replaced = written;
    for (const std::string& name : written) {
      handler.NotReplaced(name, platform::InUseElsewhere(name) ? kInUseReason : kBesideInUseReason);
    }
    return result;
  }
  // Out of the deletion's way: the renaming puts each back, the run's writes following it (or,
  // where the system keeps an open file in its place, the deletion cannot take it either).
  for (const std::string& name : run_outputs) {
    if (const platform::Error e = platform::RenameNoReplace(name, NewListingName(name));
        !e.ok() && e.code() != platform::kSharingViolation) {
      platform::RunError(e, site::kMoveRunOutput, name);
    }
  }
  std::string not_started;
  if (const platform::Error e = ReplaceOldListings(&not_started); !e.ok()) {
    handler.CommandProcessorNotStarted(NotStartedLine(not_started, e));
  }
  // The command processor's own results are not read; what it left on disk tells. A renaming
  // it refused (a REN without wildcards) or stopped is finished here; what cannot be, is
  // reported as not replaced below.
  for (const std::string& name : CompleteNewListings().completed) {
    handler.Completed(name, Completion::kCommandProcessor);
  }
  result.not_replaced = NotReplaced("", written);
  TellNotReplaced(handler, result.not_replaced);
  return result;
}

}  // namespace bbsjoin
