#include "area/new_listing.h"

#include "area/check.h"

namespace reformat {

namespace {

dos::File InFile;
dos::File OutFile;

}  // namespace

dos::FileIdentity MakeNewListing(const std::string& name, const NewListingSites& sites,
                                 NewListingStep& step) {
  const std::string new_name = "_" + name;
  CloseNewListingFiles();
  Check(InFile.OpenRead(name), sites.open_listing, name);
  dos::FileIdentity made_from;
  Check(InFile.Identify(&made_from), sites.identify_listing, name);
  step.Inspect(name, InFile);
  Check(OutFile.Create(new_name, &InFile), sites.create_new_listing, new_name);
  const dos::Error flushed = step.Fill({name, InFile, new_name, OutFile}, &made_from.size);
  Check(InFile.Close(), sites.close_listing, name);
  // The old listing is deleted next: the new one must be on disk before that.
  Check(flushed, sites.sync_new_listing, new_name);
  Check(OutFile.Sync(), sites.sync_new_listing, new_name);
  Check(OutFile.Close(), sites.close_new_listing, new_name);
  return made_from;
}

void CloseNewListingFiles() {
  (void)InFile.Close();
  (void)OutFile.Close();
}

}  // namespace reformat
