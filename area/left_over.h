// A new listing ("_" + name) that an earlier run left beside its listing: what an interrupted
// join wrote, or the only copy of entries when that run's deletion went through and a new
// listing took the name before the renaming (or a file of the sysop's own).
#pragma once

#include <string>

#include "area/area.h"

namespace bbsjoin {

// Whether the bytes of "_" + `name` are a prefix of what `plan` writes for listing `name` now
// (the whole of it included): all an interrupted join of that listing can have left, read
// through the run state's files. A failed open or read goes through platform::RunError.
bool LeftOverIsPrefix(const std::string& name, const ListingPlan& plan);

// Ends the run with the failure report, before anything is written, when a new listing of the
// current directory stands beside its listing and is not LeftOverIsPrefix of that listing as
// `handler` plans it.
void RefuseToOverwriteOnlyCopies(AreaHandler& handler);

}  // namespace bbsjoin
