#include "area/new_listing.h"

#include "area/check.h"
#include "platform/rename.h"

namespace bbsjoin {

namespace {

platform::File InFile;
platform::File OutFile;
std::string Partial;  // the new listing being made, "" once it is whole or gone

// A new listing cut short by a failure is removed before the failure is reported, so that no
// partial copy stays behind. Where that fails too, it stays beside its listing, which nothing
// has deleted, and the next run writes over it.
void RemovePartial() {
  (void)OutFile.Close();
  if (!Partial.empty()) (void)platform::RemoveFile(Partial);
  Partial.clear();
}

}  // namespace

std::string NewListingName(std::string_view name) {
  std::string new_name = "_";
  new_name += name;
  return new_name;
}

platform::FileIdentity MakeNewListing(const std::string& name, const NewListingSites& sites,
                                      NewListingStep& step) {
  const std::string new_name = NewListingName(name);
  CloseNewListingFiles();
  Check(InFile.OpenRead(name), sites.open_listing, name);
  platform::FileIdentity made_from;
  Check(InFile.Identify(&made_from), sites.identify_listing, name);
  step.Inspect(name, InFile);
  Check(OutFile.Create(new_name, &InFile), sites.create_new_listing, new_name);
  // Only a file this run created and began to write: a failed creation may have met a file
  // that is not its to remove.
  Partial = new_name;
  platform::SetFailureCleanup(RemovePartial);
  const platform::Error flushed = step.Fill({name, InFile, new_name, OutFile}, &made_from.size);
  Check(InFile.Close(), sites.close_listing, name);
  // The old listing is deleted next: the new one must be on disk before that.
  Check(flushed, sites.sync_new_listing, new_name);
  Check(OutFile.Sync(), sites.sync_new_listing, new_name);
  Check(OutFile.Close(), sites.close_new_listing, new_name);
  platform::SetFailureCleanup(nullptr);
  Partial.clear();
  return made_from;
}

void CloseNewListingFiles() {
  (void)InFile.Close();
  (void)OutFile.Close();
}

}  // namespace bbsjoin
