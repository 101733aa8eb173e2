// A new listing ("_" + name) that an earlier run left: stale output, or the only copy of
// entries when that run's deletion went through and a new listing took the name before the
// renaming.
#pragma once

#include <string>

#include "platform/file_identity.h"

namespace reformat {

// True when the left-over new listing may hold the only copy of entries: the listing was made
// after the left-over was last written. An earlier run that stopped before its deletion left
// the listing older. False where the system does not tell when the listing was made.
bool LeftOverMayBeOnlyCopy(const platform::FileTimes& listing,
                           const platform::FileTimes& left_over);

// Ends the run with the failure report, nothing written, when "_" + Name exists and may hold
// the only copy of entries. Called before the new listing of Name is created over it.
void RefuseToOverwriteOnlyCopy(const std::string& Name);

}  // namespace reformat
