#include "reformat/change_check.h"

namespace reformat {

std::vector<std::string> ChangedListings(std::span<const JoinedListing> joined,
                                         const IdentifyFn& identify) {
  std::vector<std::string> changed;
  for (const JoinedListing& listing : joined) {
    dos::FileIdentity now;
    // A listing that cannot be looked at cannot be shown unchanged either.
    if (!identify(listing.name, &now).ok() || !(now == listing.joined)) {
      changed.push_back(listing.name);
    }
  }
  return changed;
}

std::string ChangedLine(std::string_view name) {
  std::string line = "Changed during the run: ";
  line += name;
  line += " (the next run joins it afresh)";
  return line;
}

}  // namespace reformat
