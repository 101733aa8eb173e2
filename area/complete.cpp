#include "area/complete.h"

#include "platform/dir_search.h"
#include "platform/file.h"
#include "platform/rename.h"

namespace bbsjoin {

// A new listing whose own name is free is whole: only the deletion frees the name, and it runs
// after every new listing of its run was flushed and closed. One cut short (its run killed
// while writing it) still has its listing beside it, so it is never taken here; the next run
// writes over it.
CompletionResult CompleteNewListings() {
  CompletionResult result;
  // Names first: a directory renamed under a search may yield an entry twice or not at all.
  std::vector<std::string> left;
  {
    platform::DirSearch search;
    for (int status = search.FindFirst("_files"); status == 0; status = search.FindNext()) {
      left.push_back(search.name());
    }
    result.search_error = search.error();
  }
  for (const std::string& new_name : left) {
    const std::string name = new_name.substr(1);
    if (!platform::NameIsFree(name)) continue;
    const platform::Error e = platform::RenameNoReplace(new_name, name);
    if (e.ok()) {
      result.completed.push_back(name);
    } else if (platform::NameIsFree(name) && result.error.ok()) {
      // Taken meanwhile is no failure: the listing under that name is joined like any other.
      result.error = e;
      result.subject = new_name;
    }
  }
  return result;
}

std::string CompletedLine(std::string_view name, Completion how) {
  // The command processor's part is the routine end of a run where its REN takes no wildcards:
  // said plainly, so that it never reads like a recovery.
  std::string line = how == Completion::kInterruptedRun ? "Completed: " : "Put in place: ";
  line += name;
  line += " (from _";
  line += name;
  // Short enough for an 80-column screen with names of 12 characters.
  line += how == Completion::kInterruptedRun ? ", left by an interrupted run)" : ")";
  return line;
}

}  // namespace bbsjoin
