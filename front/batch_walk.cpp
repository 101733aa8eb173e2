#include "front/batch_walk.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "area/check.h"
#include "area/new_listing.h"
#include "area/sites.h"
#include "platform/dir_search.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/out_of_memory.h"
#include "platform/runerror.h"

namespace bbsjoin {

namespace {

// Whether the walk needs a directory's entry: a directory, or a name a listing may have. An
// area of thousands of files then needs no more memory than an empty one.
bool WalkNeeds(const platform::DirEntry& entry) {
  return entry.is_directory ||
         (entry.is_regular && (platform::MatchesBaseAnyExtension("files", entry.name) ||
                               platform::MatchesBaseAnyExtension("_files", entry.name)));
}

// What the walk's out-of-memory end tells: where it was and how far it had come.
struct WalkState {
  BatchLog* out;
  BatchTotals* totals;
  const std::string* top;
  const std::vector<std::string>* found;  // the areas found under `top` so far
  bool dry_run;
};
WalkState walk;

[[noreturn]] void WalkOutOfMemory() {
  std::string reason = "out of memory after finding ";
  platform::AppendNumber(&reason, walk.found->size());
  reason +=
      " areas under it, none of them touched; give BBSJOIN the tree in parts, one branch "
      "a run";
  NoteFailure(*walk.out, *walk.totals, platform::Error::Dos(platform::kOutOfMemory),
              site::kWalkOutOfMemory, *walk.top, reason);
  walk.out->Line(SummaryLine(*walk.totals, walk.dry_run));
  std::exit(platform::kOutOfMemory);
}

}  // namespace

// Out of line, though RunBatch alone calls it: inlined there it costs BBSJOIN.EXE 90 bytes more.
[[gnu::noinline]] std::vector<std::string> CollectAreas(const BatchOptions& options, BatchLog& out,
                                                        BatchTotals& totals, AreaIdentities* ids) {
  if (!options.recursive) return options.dirs;
  std::vector<std::string> areas;
  const bool identify = platform::DirectoriesCanBeLinks();
  // Each list takes its memory once and gives it back as soon as it can: where the heap is what
  // one 64 KiB segment leaves, a tree of hundreds of areas fits only so.
  for (const std::string& top : options.dirs) {
    const bool only = kListingOperands && !options.only[&top - options.dirs.data()].empty();
    std::vector<std::string> found;
    // The list of areas is what fills memory, on MS-DOS at a few hundred of them.
    walk = {&out, &totals, &top, &found, options.dry_run};
    platform::SetOutOfMemoryHandler(WalkOutOfMemory);
    std::vector<platform::DirIdentity> found_ids;
    platform::DirIdentity top_id;
    std::vector<std::string> pending{top};
    bool top_read = false;
    while (!pending.empty()) {
      const std::string dir = std::move(pending.back());
      pending.pop_back();
      std::vector<platform::DirEntry> entries;
      platform::DirIdentity self;
      if (const platform::Error e =
              platform::ListDirectory(dir, &entries, identify ? &self : nullptr, WalkNeeds);
          !e.ok()) {
        ++totals.directories;
        std::string line = "Directory: ";
        platform::AppendShownName(&line, dir);
        out.Line(line);
        NoteFailure(out, totals, e, site::kWalkDirectory, dir, e.Reason());
        continue;
      }
      if (dir == top) {
        top_id = self;
        top_read = true;
      }
      bool has_listing = false;
      pending.reserve(pending.size() +
                      static_cast<std::size_t>(std::count_if(
                          entries.begin(), entries.end(),
                          [](const platform::DirEntry& entry) { return entry.is_directory; })));
      for (const platform::DirEntry& entry : entries) {
        if (entry.is_directory && !only) pending.push_back(ChildPath(dir, entry.name));
        if (!entry.is_directory) has_listing = true;
      }
      if (has_listing) {
        // Room for every directory still to be read: a flat tree takes its list in one
        // allocation, never the double size a vector grows to, which a full heap lacks.
        if (found.size() == found.capacity()) found.reserve(found.size() + pending.size() + 1);
        found.push_back(dir);
        if (identify) found_ids.push_back(self);
      }
    }
    pending.shrink_to_fit();
    if (top_read && found.empty()) NoteNoListing(out, totals, top);
    if (identify) {
      // Sorted together: each path keeps the identity the walk saw.
      std::vector<std::size_t> order(found.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::sort(order.begin(), order.end(),
                [&](std::size_t a, std::size_t b) { return found[a] < found[b]; });
      for (std::size_t i : order) {
        areas.push_back(std::move(found[i]));
        ids->areas.push_back(found_ids[i]);
      }
      ids->tops.push_back(top_id);
    } else {
      // By insertion: std::sort's code for strings would not fit BBSJOIN.EXE's code segment,
      // and a few hundred areas sort at once.
      for (std::size_t i = 1; i < found.size(); ++i) {
        std::string path = std::move(found[i]);
        std::size_t j = i;
        for (; j > 0 && path < found[j - 1]; --j) found[j] = std::move(found[j - 1]);
        found[j] = std::move(path);
      }
      if (areas.empty()) {
        areas = std::move(found);
      } else {
        areas.insert(areas.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
      }
    }
    ids->group_ends.push_back(areas.size());
  }
  platform::SetOutOfMemoryHandler(nullptr);
  return areas;
}

void SplitListingOperands(BatchOptions* options) {
  options->only.resize(options->dirs.size());
  for (std::size_t k = 0; k < options->dirs.size(); ++k) {
    std::string& path = options->dirs[k];
    std::size_t at = path.size();
    while (at > 0 && !platform::EndsPathPrefix(path[at - 1])) --at;
    // A run stopped between the deletion and the renaming left only the "_" name; the run in
    // that directory puts the listing back first.
    std::string name = path.substr(at);
    if (!platform::MatchesBaseAnyExtension("files", name) ||
        !(platform::IsOrdinaryFile(path) ||
          platform::IsOrdinaryFile(path.substr(0, at).append(NewListingName(name))))) {
      continue;
    }
    options->only[k] = std::move(name);
    // The separator stays where it names a root ("/", "C:\") or follows a drive ("C:").
    if (at > 1 && path[at - 1] != ':' && path[at - 2] != ':') --at;
    path.erase(at);
    if (at == 0) path += '.';
  }
}

const std::string& OnlyListingOf(const BatchOptions& options, const AreaIdentities& ids,
                                 std::size_t i) {
  if (!options.recursive) return options.only[i];
  std::size_t group = 0;
  while (ids.group_ends[group] <= i) ++group;
  return options.only[group];
}

void EnterArea(const BatchOptions& options, const std::string& path, const AreaIdentities& ids,
               std::size_t i) {
  // The first test is constant where no link exists, so that no code of the rest is kept there.
  if (!platform::DirectoriesCanBeLinks() || ids.areas.empty()) {
    if (const platform::Error e = platform::ChangeDirectory(path); !e.ok()) {
      platform::RunError(e, site::kChangeDirectory, path, platform::ChangeDirectoryReason(path, e));
    }
    return;
  }
  std::size_t group = 0;
  while (ids.group_ends[group] <= i) ++group;
  const std::string& top = options.dirs[group];
  const EnteredPath entered = WalkedPath(top, path);
  bool replaced = false;
  const platform::Error e = platform::EnterWalkedDirectory(
      entered.path, entered.top_length, ids.tops[group], ids.areas[i], &replaced);
  if (replaced) {
    platform::RunError(e, site::kEnterArea, path,
                       "not the directory found at the start of the run (a link or another "
                       "directory stands in its place or on its path); not entered");
  }
  Check(e, site::kChangeDirectory, path);
}

EnteredPath WalkedPath(const std::string& top, const std::string& path) {
  // ChildPath leaves "./" out below "."; it is put back, so that the top stands first.
  if (top == "." && path != ".") {
    std::string entered = ".";
    entered += platform::PathSeparator();
    entered += path;
    return {std::move(entered), 1};
  }
  return {path, top.size()};
}

std::string ChildPath(std::string_view dir, std::string_view name) {
  if (dir == ".") return std::string(name);
  std::string path(dir);
  if (path.empty() || !platform::EndsPathPrefix(path.back())) path += platform::PathSeparator();
  path += name;
  return path;
}

}  // namespace bbsjoin
