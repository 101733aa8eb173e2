/*
 * Compares the listings a run has read with the directory as it is now: those read are looked up
 * again by identity, those found now are matched by name. Both results keep their input's order,
 * and RunArea deletes nothing unless both are empty.
 */
#include "area/change_check.h"

#include <algorithm>

namespace bbsjoin {

std::vector<std::string> ChangedListings(std::span<const JoinedListing> joined, IdentifyFn identify,
                                         void* context) {
  std::vector<std::string> changed;
  for (const JoinedListing& listing : joined) {
    platform::FileIdentity now;
    // A listing that cannot be looked at cannot be shown unchanged either.
    if (!identify(context, listing.name, &now).ok() || !(now == listing.joined)) {
      changed.push_back(listing.name);
    }
  }
  return changed;
}

std::vector<std::string> AppearedListings(std::span<const JoinedListing> joined,
                                          std::span<const std::string> found) {
  std::vector<std::string> appeared;
  for (const std::string& name : found) {
    const auto same = [&](const JoinedListing& listing) { return listing.name == name; };
    // Names match letter for letter: with FILES.BBS joined, a found FILES.bbs counts as appeared.
    if (std::none_of(joined.begin(), joined.end(), same)) appeared.push_back(name);
  }
  return appeared;
}

std::string ChangedLine(std::string_view name) {
  std::string line = "Changed during the run: ";
  line += name;
  line += " (the next run joins it afresh)";
  return line;
}

}  // namespace bbsjoin
