// Batch mode's directories: the DIRs given, or with `recursive` the areas found under them, and
// how each is entered so that no link put in its place since the walk is followed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "front/batch_log.h"
#include "front/options.h"
#include "platform/directory.h"

namespace bbsjoin {

// With `recursive`, where a link can stand in a directory's place: each area's identity as the
// walk found it, and that of the DIR it was found under. Kept apart from the paths, which alone
// must fit MS-DOS's small heap.
struct AreaIdentities {
  std::vector<platform::DirIdentity> areas;
  std::vector<platform::DirIdentity> tops;
  std::vector<std::size_t>
      group_ends;  // with `recursive`, for each DIR, the index past its last area
};

// Makes each operand that names a listing file (an ordinary file named files.*, or one whose "_"
// name alone is left, by an interrupted run) rather than a directory the directory it lies in, with
// the listing's name in options->only; fills options->only for every operand.
void SplitListingOperands(BatchOptions* options);

// The listing operand of area `i` (SplitListingOperands), or "" for a directory's.
const std::string& OnlyListingOf(const BatchOptions& options, const AreaIdentities& ids,
                                 std::size_t i);

// Each DIR, or with `recursive` every directory under it (DIR itself included; for a listing
// operand, its directory alone) that holds a listing or a new listing an interrupted run left
// (which may be all that is left of its listing), in sorted path order. A directory that cannot
// be read is reported and skipped; a DIR under which none is found is logged and counted
// (NoteNoListing).
std::vector<std::string> CollectAreas(const BatchOptions& options, BatchLog& out,
                                      BatchTotals& totals, AreaIdentities* ids);

// Makes area `i` current: by its path, or, when the walk recorded identities, so that no link
// put in the place of the area or of a directory above it since is followed.
void EnterArea(const BatchOptions& options, const std::string& path, const AreaIdentities& ids,
               std::size_t i);

// An area's path as platform::EnterWalkedDirectory takes it: the DIR it was found under first.
struct EnteredPath {
  std::string path;
  std::size_t top_length = 0;  // the DIR's bytes at the start of `path`
};

// `path`, an area found under DIR `top` (ChildPath's), with `top` at its start.
EnteredPath WalkedPath(const std::string& top, const std::string& path);

// The path of `name` inside directory `dir`, as a user would write it ("." adds nothing).
std::string ChildPath(std::string_view dir, std::string_view name);

}  // namespace bbsjoin
