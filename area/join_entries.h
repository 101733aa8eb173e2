// Joining one listing file into its new listing, "_" + name.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/runerror.h"
#include "rules/join.h"

namespace bbsjoin {

// Joins listing `Name` by the answers `flags` into "_" + Name (created anew, flushed to stable
// storage, with the old listing's permissions) and returns the identity of what was joined: taken
// when it was opened, with the size that was read; *ctrl_z_dropped, when given, says whether a
// Ctrl-Z with text behind it was dropped. A file that bears a binary format's signature is not
// joined, and no "_" file made: that, like any failed file operation, ends the program with the
// failure report.
platform::FileIdentity JoinEntries(const std::string& Name, JoinFlags flags,
                                   bool* ctrl_z_dropped = nullptr);

// Ends the run with error 11 at `where` and "NAME: appears to be ..., not a listing; nothing
// was replaced" when `head`, the first bytes of listing `name`, bears a binary format's
// signature (ForeignFormat).
void RefuseForeignFormat(std::string_view head, platform::Location where, const std::string& name);

// Reads the head of every listing of the current directory and ends the program, as JoinEntries
// would and with the same report, at the first that bears a binary format's signature: so that
// the dialogue stops before it writes any new listing.
void RefuseForeignListings();

}  // namespace bbsjoin
