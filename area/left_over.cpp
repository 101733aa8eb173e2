#include "area/left_over.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "area/check.h"
#include "area/file_source.h"
#include "area/new_listing.h"
#include "area/run_state.h"
#include "area/sites.h"
#include "platform/dir_search.h"
#include "platform/file.h"

namespace bbsjoin {

namespace {

// Compares what it is given with the left-over's bytes (the run state's new listing), read in
// small blocks: the listing buffers are the join's, and a left-over is met only after a run was
// cut short.
class PrefixSink : public ByteSink {
 public:
  platform::Error Write(const char* data, std::size_t n) override {
    char block[256];
    while (n != 0 && matches && !ended) {
      std::size_t got = 0;
      if (platform::Error e =
              TheRunState().new_listing.Read(block, std::min(n, sizeof block), &got);
          !e.ok()) {
        return e;
      }
      ended = got == 0;
      matches = std::memcmp(block, data, got) == 0;
      data += got;
      n -= got;
    }
    return platform::Error();
  }
  bool matches = true;
  bool ended = false;  // the left-over's end was met
};

}  // namespace

bool LeftOverIsPrefix(const std::string& name, const ListingPlan& plan) {
  const std::string new_name = NewListingName(name);
  RunState& run = TheRunState();
  run.CloseFiles();
  platform::File& listing = run.listing;
  platform::File& left_over = run.new_listing;
  Check(listing.OpenRead(name), site::kCompareOpenListing, name);
  Check(left_over.OpenRead(new_name), site::kCompareOpenNewListing, new_name);
  PrefixSink sink;
  if (plan.action == ListingAction::kJoin) {
    FileSource source(listing);
    const JoinResult result =
        JoinStream(source, run.read_buffer(), sink, run.write_buffer(), plan.flags);
    Check(
        result.error,
        result.step == JoinStep::kWrite ? site::kCompareReadNewListing : site::kCompareReadListing,
        result.step == JoinStep::kWrite ? new_name : name);
  } else {
    const std::span<char> buf = run.read_buffer();
    for (std::size_t got = 1; got != 0;) {
      Check(listing.Read(buf.data(), buf.size(), &got), site::kCompareReadListing, name);
      Check(sink.Write(buf.data(), got), site::kCompareReadNewListing, new_name);
    }
    if (plan.action == ListingAction::kAddLineEnd) {
      Check(sink.Write(plan.line_end.data(), plan.line_end.size()), site::kCompareReadNewListing,
            new_name);
    }
  }
  // A byte past all the listing gives is none of its join's.
  char past = 0;
  std::size_t got = 0;
  if (sink.matches && !sink.ended) {
    Check(left_over.Read(&past, 1, &got), site::kCompareReadNewListing, new_name);
  }
  run.CloseFiles();
  return sink.matches && got == 0;
}

void RefuseToOverwriteOnlyCopies(AreaHandler& handler) {
  // Names first: the comparison reads files between the search's steps otherwise. The search
  // finds regular files alone: a link, a directory or a device in the way fails the new
  // listing's creation. One whose listing is free is completed, not compared.
  std::vector<std::string> names;
  {
    platform::DirSearch search;
    for (int status = search.FindFirst("_files"); status == 0; status = search.FindNext()) {
      std::string name = search.name().substr(1);
      if (!platform::NameIsFree(name)) names.push_back(std::move(name));
    }
    // A failed search is the listings' own search's to report, next.
  }
  for (const std::string& name : names) {
    if (LeftOverIsPrefix(name, handler.Plan(name))) continue;
    std::string reason = "not what joining ";
    reason += name;
    reason +=
        " gives: it may hold the only copy of the listing as an earlier run wrote it; nothing in "
        "this directory was changed";
    platform::RunError(platform::Error::Dos(platform::kAccessDenied), site::kLeftOverNewListing,
                       NewListingName(name), reason);
  }
}

}  // namespace bbsjoin
