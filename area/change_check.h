// The check before the replacement: is every joined listing still what was joined?
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/file_identity.h"

namespace bbsjoin {

// A listing joined in this run and the identity of what was joined.
struct JoinedListing {
  std::string name;
  platform::FileIdentity joined;
};

// Looks up the identity a name has now; `context` is the caller's.
using IdentifyFn = platform::Error (*)(void* context, const std::string& name,
                                       platform::FileIdentity* identity);

// Those of `joined` whose identity now (through `identify`) differs from the one joined, in the
// order given: written to, replaced, removed, or no longer to be looked at.
std::vector<std::string> ChangedListings(std::span<const JoinedListing> joined, IdentifyFn identify,
                                         void* context);

// The same with a callable `identify(name, identity)`: a plain function pointer behind it, not a
// std::function, whose machinery costs BBSJOIN.EXE's code segment more.
template <typename Fn>
std::vector<std::string> ChangedListings(std::span<const JoinedListing> joined, Fn identify) {
  return ChangedListings(
      joined,
      [](void* context, const std::string& name, platform::FileIdentity* identity) {
        return (*static_cast<Fn*>(context))(name, identity);
      },
      &identify);
}

// Those of `found` (the listings a search finds now) that are not among `joined`: made after
// the run's search passed their place, the deletion would take them unjoined.
std::vector<std::string> AppearedListings(std::span<const JoinedListing> joined,
                                          std::span<const std::string> found);

// The line, without line end, that names a listing ChangedListings returned.
std::string ChangedLine(std::string_view name);

}  // namespace bbsjoin
