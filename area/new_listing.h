// Making a listing's new listing, "_" + its name: the outline a join and the copy of a listing
// kept as it is share, with the step between them passed in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/runerror.h"

namespace bbsjoin {

// The failure sites of one way of making a new listing, so that a report tells which it was.
struct NewListingSites {
  platform::Location open_listing;
  platform::Location identify_listing;
  platform::Location create_new_listing;
  platform::Location close_listing;
  platform::Location sync_new_listing;
  platform::Location close_new_listing;
};

// The listing and its new listing, both open, for the step that fills one from the other.
struct NewListingFiles {
  const std::string& name;
  platform::File& listing;
  const std::string& new_name;
  platform::File& new_listing;
};

// What one way of making a new listing does between the outline's steps. A failure in either
// call goes through Check, at sites of its own.
class NewListingStep {
 public:
  virtual ~NewListingStep() = default;

  // Looks at the open listing before the new listing exists; a failure here leaves none.
  virtual void Inspect(const std::string& name, platform::File& listing) {
    (void)name;
    (void)listing;
  }

  // Fills the new listing from the listing. *size holds the listing's size when it was
  // identified; it is set to the bytes the new listing was made from when they are known to be
  // all the listing held. Returns a failure of the new listing's storage that only a flush along
  // the way heard of: it is reported as the final flush's.
  virtual platform::Error Fill(const NewListingFiles& files, build::ByteCount* size) = 0;
};

// The name of listing `name`'s new listing: "_" + `name`. Made in one place, since the
// concatenation at each use costs BBSJOIN.EXE's code segment.
std::string NewListingName(std::string_view name);

// Makes "_" + `name` from listing `name`: opens the listing, takes its identity (before the
// first read, so that a write while it is read counts as a change when it is looked at again),
// lets `step` inspect it, creates the new listing (never through a symbolic link, with the old
// listing's permissions), lets `step` fill it, closes the listing, flushes the new listing to
// stable storage and closes it, all through the run state's files. Returns the identity of what
// was read. Files a failure left open are closed by the next call, or by RunState::Reset.
platform::FileIdentity MakeNewListing(const std::string& name, const NewListingSites& sites,
                                      NewListingStep& step);

}  // namespace bbsjoin
