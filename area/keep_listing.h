// Copying a listing unchanged into its new listing, for a listing that must not be joined but
// would otherwise be deleted with the others by the replacement.
#pragma once

#include <string>

#include "platform/file_identity.h"

namespace bbsjoin {

// Copies listing `Name` byte for byte into "_" + Name, created like a joined new listing
// (never through a symbolic link, the old listing's permissions, flushed to disk), with
// `line_end` after the copy, and returns the identity of what was copied. A failed file
// operation goes through platform::RunError; files left open then are closed by the next call, or
// by RunState::Reset.
platform::FileIdentity KeepListing(const std::string& Name, std::string_view line_end = {});

}  // namespace bbsjoin
