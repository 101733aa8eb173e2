#include "area/left_over.h"

#include "area/sites.h"
#include "platform/runerror.h"

namespace reformat {

bool LeftOverMayBeOnlyCopy(const platform::FileTimes& listing,
                           const platform::FileTimes& left_over) {
  // A change time that comes after is no proof: an upload appended to the listing after a
  // stopped run, or during a run that then replaced nothing, gives one too.
  return listing.born_ns != 0 && listing.born_ns > left_over.modified_ns;
}

void RefuseToOverwriteOnlyCopy(const std::string& Name) {
  const std::string new_name = "_" + Name;
  platform::FileTimes listing, left_over;
  // Nothing there, or nothing to tell: the creation of the new listing reports what it meets.
  if (!platform::FileTimesOf(new_name, &left_over).ok() ||
      !platform::FileTimesOf(Name, &listing).ok()) {
    return;
  }
  if (LeftOverMayBeOnlyCopy(listing, left_over)) {
    platform::RunError(platform::Error::Dos(platform::kAccessDenied), site::kLeftOverNewListing,
                       new_name,
                       "left by an earlier run and older than " + Name +
                           ": it may hold the only copy of entries; nothing was replaced");
  }
}

}  // namespace reformat
