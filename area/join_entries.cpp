#include "area/join_entries.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "area/buffer_sizes.h"
#include "area/check.h"
#include "area/file_source.h"
#include "area/new_listing.h"
#include "area/sites.h"
#include "platform/file.h"
#include "platform/write_behind.h"
#include "rules/join.h"
#include "rules/listing_kind.h"

namespace reformat {

namespace {

// A flush every few MiB, on a thread of its own, keeps the disk busy through the join, so the
// final flush finds little left. 128 MiB, medians of 9: every 4 MiB 0.152 s, 8 MiB 0.149 s,
// 16 MiB 0.159 s; only asking the system to start writing every 4 MiB took 0.204 s.
constexpr std::uint64_t kFlushStep = 8 * 1024 * 1024;

char HeadBuf[kSignatureBytes];
char InBuf[kListingBufferSize];
char OutBuf[2 * kListingBufferSize];  // two halves: one is written while the other fills

// Made on first use and never destroyed: the program may end while a flush runs.
platform::Flusher& BackgroundFlush() {
  static platform::Flusher* const flusher = new platform::Flusher;
  return *flusher;
}

// Stores each block while the joiner fills the next: the copy into the file system overlaps
// the joining. Serves every listing of the run and idles in between. Made on first use and
// never destroyed: the program may end while it waits for a block.
platform::BlockWriter& Background() {
  static platform::BlockWriter* const writer = new platform::BlockWriter;
  return *writer;
}

// The joiner's blocks, stored behind its back.
class BackgroundSink : public ByteSink {
 public:
  platform::Error Write(const char* data, std::size_t n) override {
    return Background().Write(data, n);
  }
  platform::Error Finish() override { return Background().Finish(); }
};

// Stores the blocks at explicit offsets, so a trace tells the listing's writes from the
// console's at a glance, and asks for a flush of the file every few MiB written.
class FileStore : public platform::BlockStore, public platform::FlushTarget {
 public:
  explicit FileStore(platform::File& file) : file_(file) {}
  platform::Error Store(const char* data, std::size_t n) override {
    if (platform::Error e = file_.WriteAt(written_, data, n); !e.ok()) return e;
    written_ += n;
    if (written_ - flushed_ >= kFlushStep) {
      BackgroundFlush().Request();
      flushed_ = written_;
    }
    return platform::Error();
  }
  platform::Error Flush() override { return file_.SyncData(); }

 private:
  platform::File& file_;
  std::uint64_t written_ = 0;
  std::uint64_t flushed_ = 0;  // bytes a flush has been asked for
};

// Fills HeadBuf from the file's start, as far as the file reaches; *got is how much.
platform::Error ReadHead(platform::File& file, std::size_t* got) {
  *got = 0;
  while (*got < sizeof HeadBuf) {
    std::size_t n = 0;
    if (platform::Error e = file.Read(HeadBuf + *got, sizeof HeadBuf - *got, &n); !e.ok()) return e;
    if (n == 0) break;
    *got += n;
  }
  return platform::Error();
}

constexpr NewListingSites kJoinSites = {
    site::kOpenListing,  site::kIdentifyListing, site::kCreateNewListing,
    site::kCloseListing, site::kSyncNewListing,  site::kCloseNewListing,
};

// The listing's head is looked at first, then the rest joined onto it.
class Join : public NewListingStep {
 public:
  explicit Join(JoinFlags flags) : flags_(flags) {}

  // Before the new listing exists: an archive named like a listing must not be joined into
  // junk, and the deletion would take it, so the run ends here with nothing replaced.
  void Inspect(const std::string& name, platform::File& listing) override {
    Check(ReadHead(listing, &head_), site::kReadListing, name);
    RefuseForeignFormat({HeadBuf, head_}, site::kForeignListing, name);
  }

  platform::Error Fill(const NewListingFiles& files, std::uint64_t* size) override {
    FileSource source(files.listing, {HeadBuf, head_});
    FileStore store(files.new_listing);
    Background().Start(&store);
    BackgroundFlush().Start(&store);
    BackgroundSink sink;
    const JoinResult result = JoinStream(source, InBuf, sink, OutBuf, flags_);
    const platform::Error flushed = BackgroundFlush().Drain();
    if (result.step == JoinStep::kRead) Check(result.error, site::kReadListing, files.name);
    if (result.step == JoinStep::kWrite) {
      Check(result.error, site::kWriteNewListing, files.new_name);
    }
    // The size that was joined: bytes appended after the last read are not in the new listing.
    if (source.reached_end()) *size = source.bytes_read();
    ctrl_z_dropped_ = result.ctrl_z_dropped;
    // A failure only a flush along the way heard of counts as the final flush's.
    return flushed;
  }

  bool ctrl_z_dropped() const { return ctrl_z_dropped_; }

 private:
  const JoinFlags flags_;
  std::size_t head_ = 0;
  bool ctrl_z_dropped_ = false;
};

}  // namespace

platform::FileIdentity JoinEntries(const std::string& Name, JoinFlags flags, bool* ctrl_z_dropped) {
  Join join(flags);
  const platform::FileIdentity identity = MakeNewListing(Name, kJoinSites, join);
  if (ctrl_z_dropped != nullptr) *ctrl_z_dropped = join.ctrl_z_dropped();
  return identity;
}

void ResetJoiner() {
  (void)BackgroundFlush().Drain();
  CloseNewListingFiles();
}

}  // namespace reformat
