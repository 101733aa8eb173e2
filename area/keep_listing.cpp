#include "area/keep_listing.h"

#include <cstddef>
#include <cstdint>

#include "area/buffer_sizes.h"
#include "area/check.h"
#include "area/new_listing.h"
#include "area/sites.h"
#include "platform/file.h"

namespace reformat {

namespace {

char CopyBuf[kCopyBufferSize];

constexpr NewListingSites kKeepSites = {
    site::kKeepOpenListing,  site::kKeepIdentifyListing, site::kKeepCreateNewListing,
    site::kKeepCloseListing, site::kKeepSyncNewListing,  site::kKeepCloseNewListing,
};

// Byte for byte, to the listing's end.
class Copy : public NewListingStep {
 public:
  explicit Copy(bool add_line_end) : add_line_end_(add_line_end) {}

  platform::Error Fill(const NewListingFiles& files, std::uint64_t* size) override {
    std::uint64_t copied = 0;
    for (;;) {
      std::size_t got = 0;
      Check(files.listing.Read(CopyBuf, sizeof CopyBuf, &got), site::kKeepReadListing, files.name);
      if (got == 0) break;
      Check(files.new_listing.Write(CopyBuf, got), site::kKeepWriteNewListing, files.new_name);
      copied += got;
    }
    if (add_line_end_) {
      Check(files.new_listing.Write("\r\n", 2), site::kKeepWriteNewListing, files.new_name);
    }
    // What was appended after the last read is not in the copy (see JoinEntries).
    *size = copied;
    return platform::Error();
  }

 private:
  bool add_line_end_;
};

}  // namespace

platform::FileIdentity KeepListing(const std::string& Name, bool add_line_end) {
  Copy copy(add_line_end);
  return MakeNewListing(Name, kKeepSites, copy);
}

void ResetKeepListing() {
  CloseNewListingFiles();
}

}  // namespace reformat
