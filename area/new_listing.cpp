#include "area/new_listing.h"

#include "area/check.h"
#include "area/run_state.h"

namespace bbsjoin {

std::string NewListingName(std::string_view name) {
  std::string new_name = "_";
  new_name += name;
  return new_name;
}

platform::FileIdentity MakeNewListing(const std::string& name, const NewListingSites& sites,
                                      NewListingStep& step) {
  const std::string new_name = NewListingName(name);
  RunState& run = TheRunState();
  run.CloseFiles();
  platform::File& in = run.listing;
  platform::File& out = run.new_listing;
  Check(in.OpenRead(name), sites.open_listing, name);
  platform::FileIdentity made_from;
  Check(in.Identify(&made_from), sites.identify_listing, name);
  step.Inspect(name, in);
  Check(out.Create(new_name, &in), sites.create_new_listing, new_name);
  // Only a file this run created and began to write: a failed creation may have met a file
  // that is not its to remove.
  run.Making(new_name);
  const platform::Error flushed = step.Fill({name, in, new_name, out}, &made_from.size);
  Check(in.Close(), sites.close_listing, name);
  // The old listing is deleted next: the new one must be on disk before that.
  Check(flushed, sites.sync_new_listing, new_name);
  Check(out.Sync(), sites.sync_new_listing, new_name);
  Check(out.Close(), sites.close_new_listing, new_name);
  run.Made();
  return made_from;
}

}  // namespace bbsjoin
