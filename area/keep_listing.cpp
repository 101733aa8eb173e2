#include "area/keep_listing.h"

#include <cstddef>
#include <cstdint>

#include "dos/file.h"
#include "dos/runerror.h"
#include "area/check.h"
#include "area/sites.h"

namespace reformat {

namespace {

constexpr std::size_t kCopyBufferSize = 64 * 1024;

char CopyBuf[kCopyBufferSize];
dos::File InFile;
dos::File OutFile;

}  // namespace

dos::FileIdentity KeepListing(const std::string& Name) {
  const std::string new_name = "_" + Name;
  (void)InFile.Close();
  (void)OutFile.Close();
  Check(InFile.OpenRead(Name), site::kKeepOpenListing, Name);
  // Taken before the first read, as JoinEntries does.
  dos::FileIdentity kept;
  Check(InFile.Identify(&kept), site::kKeepIdentifyListing, Name);
  Check(OutFile.Create(new_name, &InFile), site::kKeepCreateNewListing, new_name);
  std::uint64_t copied = 0;
  for (;;) {
    std::size_t got = 0;
    Check(InFile.Read(CopyBuf, sizeof CopyBuf, &got), site::kKeepReadListing, Name);
    if (got == 0) break;
    Check(OutFile.Write(CopyBuf, got), site::kKeepWriteNewListing, new_name);
    copied += got;
  }
  // What was appended after the last read is not in the copy (see JoinEntries).
  kept.size = copied;
  Check(InFile.Close(), site::kKeepCloseListing, Name);
  // The old listing is deleted next: the copy must be on disk before that.
  Check(OutFile.Sync(), site::kKeepSyncNewListing, new_name);
  Check(OutFile.Close(), site::kKeepCloseNewListing, new_name);
  return kept;
}

void ResetKeepListing() {
  (void)InFile.Close();
  (void)OutFile.Close();
}

}  // namespace reformat
