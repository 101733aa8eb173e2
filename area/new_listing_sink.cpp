#include "area/new_listing_sink.h"

namespace bbsjoin {

namespace {

// A flush every few MiB, on a thread of its own, keeps the disk busy through the join, so the
// final flush finds little left. 128 MiB, medians of 9: every 4 MiB 0.152 s, 8 MiB 0.149 s,
// 16 MiB 0.159 s; only asking the system to start writing every 4 MiB took 0.204 s.
constexpr build::ByteCount kFlushStep = 8 * 1024 * 1024;

// Made on first use and never destroyed: the program may end while a flush runs.
platform::Flusher& BackgroundFlush() {
  static platform::Flusher* const flusher = new platform::Flusher;
  return *flusher;
}

// Stores each block while the next fills: the copy into the file system overlaps the work.
// Serves every new listing of the run and idles in between. Made on first use and never
// destroyed: the program may end while it waits for a block.
platform::BlockWriter& Background() {
  static platform::BlockWriter* const writer = new platform::BlockWriter;
  return *writer;
}

}  // namespace

// At explicit offsets, so a trace tells the listing's writes from the console's at a glance.
platform::Error NewListingStore::Store(const char* data, std::size_t n) {
  if (platform::Error e = file_.WriteAt(written_, data, n); !e.ok()) return e;
  written_ += n;
  if (written_ - flushed_ >= kFlushStep) {
    BackgroundFlush().Request();
    flushed_ = written_;
  }
  return platform::Error();
}

platform::Error NewListingStore::Flush() {
  return file_.SyncData();
}

NewListingSink::NewListingSink(platform::File& file) : store_(file) {
  Background().Start(&store_);
  BackgroundFlush().Start(&store_);
}

platform::Error NewListingSink::Write(const char* data, std::size_t n) {
  return Background().Write(data, n);
}

platform::Error NewListingSink::Finish() {
  return Background().Finish();
}

platform::Error NewListingSink::DrainFlushes() {
  return BackgroundFlush().Drain();
}

void DrainNewListingFlushes() {
  (void)BackgroundFlush().Drain();
}

}  // namespace bbsjoin
