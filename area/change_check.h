// The check before the replacement: is every joined listing still what was joined?
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/file_identity.h"

namespace reformat {

// A listing joined in this run and the identity of what was joined.
struct JoinedListing {
  std::string name;
  platform::FileIdentity joined;
};

// Looks up the identity a name has now.
using IdentifyFn = std::function<platform::Error(const std::string&, platform::FileIdentity*)>;

// Those of `joined` whose identity now (through `identify`) differs from the one joined, in the
// order given: written to, replaced, removed, or no longer to be looked at.
std::vector<std::string> ChangedListings(std::span<const JoinedListing> joined,
                                         const IdentifyFn& identify);

// Those of `found` (the listings a search finds now) that are not among `joined`: made after
// the run's search passed their place, the deletion would take them unjoined.
std::vector<std::string> AppearedListings(std::span<const JoinedListing> joined,
                                          std::span<const std::string> found);

// The line, without line end, that names a listing ChangedListings returned.
std::string ChangedLine(std::string_view name);

}  // namespace reformat
