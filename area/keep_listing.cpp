#include "area/keep_listing.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "area/check.h"
#include "area/new_listing.h"
#include "area/new_listing_sink.h"
#include "area/run_state.h"
#include "area/sites.h"
#include "platform/file.h"

namespace bbsjoin {

namespace {

constexpr NewListingSites kKeepSites = {
    site::kKeepOpenListing,  site::kKeepIdentifyListing, site::kKeepCreateNewListing,
    site::kKeepCloseListing, site::kKeepSyncNewListing,  site::kKeepCloseNewListing,
};

// Byte for byte, to the listing's end.
class Copy : public NewListingStep {
 public:
  explicit Copy(std::string_view line_end) : line_end_(line_end) {}

  platform::Error Fill(const NewListingFiles& files, build::ByteCount* size) override {
    // Read into the read and the write buffer by turns, each block stored behind the reading
    // of the next, with flushes along the way, as the join stores its blocks.
    RunState& run = TheRunState();
    const std::span<char> read = run.read_buffer();
    const std::span<char> blocks[2] = {read, run.write_buffer().first(read.size())};
    NewListingSink sink(files.new_listing);
    build::ByteCount copied = 0;
    platform::Error read_error;
    platform::Error write_error;
    for (int turn = 0;; turn ^= 1) {
      std::size_t got = 0;
      read_error = files.listing.Read(blocks[turn].data(), blocks[turn].size(), &got);
      if (!read_error.ok() || got == 0) break;
      write_error = sink.Write(blocks[turn].data(), got);
      if (!write_error.ok()) break;
      copied += got;
    }
    if (read_error.ok() && write_error.ok() && !line_end_.empty()) {
      write_error = sink.Write(line_end_.data(), line_end_.size());
    }
    // Every block is stored before a failure is reported: the buffers are the next step's.
    if (platform::Error e = sink.Finish(); write_error.ok()) write_error = e;
    const platform::Error flushed = sink.DrainFlushes();
    Check(read_error, site::kKeepReadListing, files.name);
    Check(write_error, site::kKeepWriteNewListing, files.new_name);
    // What was appended after the last read is not in the copy (see JoinEntries).
    *size = copied;
    return flushed;
  }

 private:
  std::string_view line_end_;
};

}  // namespace

platform::FileIdentity KeepListing(const std::string& Name, std::string_view line_end) {
  Copy copy(line_end);
  return MakeNewListing(Name, kKeepSites, copy);
}

}  // namespace bbsjoin
