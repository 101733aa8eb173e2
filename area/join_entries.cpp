#include "area/join_entries.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "area/check.h"
#include "area/file_source.h"
#include "area/new_listing.h"
#include "area/new_listing_sink.h"
#include "area/run_state.h"
#include "area/sites.h"
#include "platform/dir_search.h"
#include "platform/file.h"
#include "rules/join.h"
#include "rules/listing_kind.h"

namespace bbsjoin {

namespace {

// Fills `head` from the file's start, as far as the file reaches; *got is how much.
platform::Error ReadHead(platform::File& file, std::span<char> head, std::size_t* got) {
  *got = 0;
  while (*got < head.size()) {
    std::size_t n = 0;
    if (platform::Error e = file.Read(head.data() + *got, head.size() - *got, &n); !e.ok())
      return e;
    if (n == 0) break;
    *got += n;
  }
  return platform::Error();
}

constexpr NewListingSites kJoinSites = {
    site::kOpenListing,  site::kIdentifyListing, site::kCreateNewListing,
    site::kCloseListing, site::kSyncNewListing,  site::kCloseNewListing,
};

// The listing's head is looked at first, then the rest joined onto it. The head is read into the
// start of the read buffer, where the joiner's first read finds it in place.
class Join : public NewListingStep {
 public:
  explicit Join(JoinFlags flags) : flags_(flags) {}

  // Before the new listing exists: an archive named like a listing must not be joined into
  // junk, and the deletion would take it, so the run ends here with nothing replaced.
  void Inspect(const std::string& name, platform::File& listing) override {
    const std::span<char> head = TheRunState().read_buffer().first(kSignatureBytes);
    Check(ReadHead(listing, head, &head_), site::kReadListing, name);
    RefuseForeignFormat({head.data(), head_}, site::kForeignListing, name);
  }

  platform::Error Fill(const NewListingFiles& files, build::ByteCount* size) override {
    RunState& run = TheRunState();
    FileSource source(files.listing, {run.read_buffer().data(), head_});
    NewListingSink sink(files.new_listing);
    const JoinResult result =
        JoinStream(source, run.read_buffer(), sink, run.write_buffer(), flags_);
    const platform::Error flushed = sink.DrainFlushes();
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

void RefuseForeignFormat(std::string_view head, platform::Location where, const std::string& name) {
  if (const std::string_view kind = ForeignFormat(head); !kind.empty()) {
    std::string reason = "appears to be ";
    reason += kind;
    reason += ", not a listing; nothing was replaced";
    platform::RunError(platform::Error::Dos(platform::kInvalidFormat), where, name, reason);
  }
}

// Out of line for BBSJOIN.EXE's code segment: inlined into its one caller it costs 30 bytes.
[[gnu::noinline]] void RefuseForeignListings() {
  platform::DirSearch search;
  for (int status = search.FindFirst("files"); status == 0; status = search.FindNext()) {
    const std::string& name = search.name();
    platform::File listing;
    Check(listing.OpenRead(name), site::kOpenListing, name);
    // The join's own look at the head, so that the failure is the one the join would report.
    Join({}).Inspect(name, listing);
  }
  // A failed search is the join's to report: its own search meets the same failure.
}

}  // namespace bbsjoin
