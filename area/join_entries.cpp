#include "area/join_entries.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "area/check.h"
#include "area/file_source.h"
#include "area/new_listing.h"
#include "area/sites.h"
#include "dos/file.h"
#include "dos/write_behind.h"
#include "rules/join.h"
#include "rules/listing_kind.h"

namespace reformat {

bool SeparatorMode = false;
bool StripHyphens = false;

namespace {

// A flush every few MiB, on a thread of its own, keeps the disk busy through the join, so the
// final flush finds little left. 128 MiB, medians of 9: every 4 MiB 0.152 s, 8 MiB 0.149 s,
// 16 MiB 0.159 s; only asking the system to start writing every 4 MiB took 0.204 s.
constexpr std::uint64_t kFlushStep = 8 * 1024 * 1024;

char HeadBuf[kSignatureBytes];
char InBuf[kListingBufferSize];
char OutBuf[2 * kListingBufferSize];  // two halves: one is written while the other fills

// Made on first use and never destroyed: the program may end while a flush runs.
dos::Flusher& BackgroundFlush() {
  static dos::Flusher* const flusher = new dos::Flusher;
  return *flusher;
}

// Stores each block while the joiner fills the next: the copy into the file system overlaps
// the joining. Serves every listing of the run and idles in between. Made on first use and
// never destroyed: the program may end while it waits for a block.
dos::BlockWriter& Background() {
  static dos::BlockWriter* const writer = new dos::BlockWriter;
  return *writer;
}

// The joiner's blocks, stored behind its back.
class BackgroundSink : public ByteSink {
 public:
  dos::Error Write(const char* data, std::size_t n) override { return Background().Write(data, n); }
  dos::Error Finish() override { return Background().Finish(); }
};

// Stores the blocks at explicit offsets, so a trace tells the listing's writes from the
// console's at a glance, and asks for a flush of the file every few MiB written.
class FileStore : public dos::BlockStore, public dos::FlushTarget {
 public:
  explicit FileStore(dos::File& file) : file_(file) {}
  dos::Error Store(const char* data, std::size_t n) override {
    if (dos::Error e = file_.WriteAt(written_, data, n); !e.ok()) return e;
    written_ += n;
    if (written_ - flushed_ >= kFlushStep) {
      BackgroundFlush().Request();
      flushed_ = written_;
    }
    return dos::Error();
  }
  dos::Error Flush() override { return file_.SyncData(); }

 private:
  dos::File& file_;
  std::uint64_t written_ = 0;
  std::uint64_t flushed_ = 0;  // bytes a flush has been asked for
};

// Fills HeadBuf from the file's start, as far as the file reaches; *got is how much.
dos::Error ReadHead(dos::File& file, std::size_t* got) {
  *got = 0;
  while (*got < sizeof HeadBuf) {
    std::size_t n = 0;
    if (dos::Error e = file.Read(HeadBuf + *got, sizeof HeadBuf - *got, &n); !e.ok()) return e;
    if (n == 0) break;
    *got += n;
  }
  return dos::Error();
}

constexpr NewListingSites kJoinSites = {
    site::kOpenListing,  site::kIdentifyListing, site::kCreateNewListing,
    site::kCloseListing, site::kSyncNewListing,  site::kCloseNewListing,
};

// The listing's head is looked at first, then the rest joined onto it.
class Join : public NewListingStep {
 public:
  // Before the new listing exists: an archive named like a listing must not be joined into
  // junk, and the deletion would take it, so the run ends here with nothing replaced.
  void Inspect(const std::string& name, dos::File& listing) override {
    Check(ReadHead(listing, &head_), site::kReadListing, name);
    RefuseForeignFormat({HeadBuf, head_}, site::kForeignListing, name);
  }

  dos::Error Fill(const NewListingFiles& files, std::uint64_t* size) override {
    FileSource source(files.listing, {HeadBuf, head_});
    FileStore store(files.new_listing);
    Background().Start(&store);
    BackgroundFlush().Start(&store);
    BackgroundSink sink;
    const JoinResult result =
        JoinStream(source, InBuf, sink, OutBuf, {SeparatorMode, StripHyphens});
    const dos::Error flushed = BackgroundFlush().Drain();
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
  std::size_t head_ = 0;
  bool ctrl_z_dropped_ = false;
};

}  // namespace

dos::FileIdentity JoinEntries(const std::string& Name, bool* ctrl_z_dropped) {
  Join join;
  const dos::FileIdentity identity = MakeNewListing(Name, kJoinSites, join);
  if (ctrl_z_dropped != nullptr) *ctrl_z_dropped = join.ctrl_z_dropped();
  return identity;
}

void ResetJoiner() {
  (void)BackgroundFlush().Drain();
  CloseNewListingFiles();
}

}  // namespace reformat
