#include "area/join_entries.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "dos/file.h"
#include "dos/runerror.h"
#include "dos/worker_thread.h"
#include "area/check.h"
#include "area/flusher.h"
#include "rules/join.h"
#include "rules/listing_kind.h"
#include "area/sites.h"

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
dos::File InFile;
dos::File OutFile;

// The file's bytes, the first of which were read ahead into `head` to look at its kind.
class FileSource : public ByteSource {
 public:
  FileSource(dos::File& file, std::string_view head) : file_(file), head_(head) {}
  dos::Error Read(char* buf, std::size_t cap, std::size_t* got) override {
    const std::size_t from_head = std::min(cap, head_.size());
    std::memcpy(buf, head_.data(), from_head);
    head_.remove_prefix(from_head);
    std::size_t from_file = 0;
    const dos::Error error = file_.Read(buf + from_head, cap - from_head, &from_file);
    *got = from_head + from_file;
    read_ += *got;
    if (error.ok() && from_file == 0 && cap > from_head) reached_end_ = true;
    return error;
  }
  dos::Error ReadAt(std::uint64_t offset, char* buf, std::size_t cap, std::size_t* got) override {
    return file_.ReadAt(offset, buf, cap, got);
  }

  std::uint64_t bytes_read() const { return read_; }
  bool reached_end() const { return reached_end_; }

 private:
  dos::File& file_;
  std::string_view head_;
  std::uint64_t read_ = 0;
  bool reached_end_ = false;
};

// Made on first use and never destroyed: the program may end while the thread flushes.
Flusher& BackgroundFlush() {
  static Flusher* const flusher = new Flusher;
  return *flusher;
}

// Asks for a flush of the file every few MiB written. Writes at explicit offsets, so a trace
// tells the listing's writes from the console's at a glance.
class FileSink : public ByteSink {
 public:
  explicit FileSink(dos::File& file) : file_(file) {}
  dos::Error Write(const char* data, std::size_t n) override {
    if (dos::Error e = file_.WriteAt(written_, data, n); !e.ok()) return e;
    written_ += n;
    if (written_ - flushed_ >= kFlushStep) {
      BackgroundFlush().Request();
      flushed_ = written_;
    }
    return dos::Error();
  }

 private:
  dos::File& file_;
  std::uint64_t written_ = 0;
  std::uint64_t flushed_ = 0;  // bytes a flush has been asked for
};

// Stores each block on a thread of its own while the joiner fills the next: the copy into
// the file system overlaps the joining. One block is in flight at a time, so blocks land in
// order; the first failure is kept and returned by the next call, and no block follows it.
// The thread serves every listing of the run and idles in between.
class BackgroundSink : public ByteSink {
 public:
  BackgroundSink() : thread_(dos::StartWorkerThread([this] { Serve(); })) { thread_.detach(); }

  // Sends the following blocks to `sink`, with no failure yet. Nothing may be in flight.
  void Start(ByteSink* sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
    error_ = dos::Error();
  }

  dos::Error Write(const char* data, std::size_t n) override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return data_ == nullptr; });
    if (!error_.ok()) return error_;
    data_ = data;
    size_ = n;
    changed_.notify_all();
    return dos::Error();
  }

  dos::Error Finish() override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return data_ == nullptr; });
    return error_;
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return data_ != nullptr; });
      lock.unlock();
      const dos::Error e = sink_->Write(data_, size_);
      lock.lock();
      if (error_.ok()) error_ = e;
      data_ = nullptr;
      changed_.notify_all();
    }
  }

  ByteSink* sink_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* data_ = nullptr;  // the block in flight
  std::size_t size_ = 0;
  dos::Error error_;
  std::thread thread_;  // last: it starts once everything it uses is ready
};

// Made on first use and never destroyed: the thread may still be waiting when the program
// ends, and must not outlive what it waits on.
BackgroundSink& Background() {
  static BackgroundSink* const sink = new BackgroundSink;
  return *sink;
}

// Fills HeadBuf from the file's start, as far as the file reaches; *got is how much.
dos::Error ReadHead(std::size_t* got) {
  *got = 0;
  while (*got < sizeof HeadBuf) {
    std::size_t n = 0;
    if (dos::Error e = InFile.Read(HeadBuf + *got, sizeof HeadBuf - *got, &n); !e.ok()) return e;
    if (n == 0) break;
    *got += n;
  }
  return dos::Error();
}

}  // namespace

dos::FileIdentity JoinEntries(const std::string& Name) {
  const std::string new_name = "_" + Name;

  Check(InFile.OpenRead(Name), site::kOpenListing, Name);
  // Taken before the first read, so that a write while the listing is read, even one that
  // keeps its size, counts as a change when it is looked at again before the replacement.
  dos::FileIdentity joined;
  Check(InFile.Identify(&joined), site::kIdentifyListing, Name);
  std::size_t head = 0;
  Check(ReadHead(&head), site::kReadListing, Name);
  // Before the new listing exists: an archive named like a listing must not be joined into
  // junk, and the deletion would take it, so the run ends here with nothing replaced.
  RefuseForeignFormat({HeadBuf, head}, site::kForeignListing, Name);
  Check(OutFile.Create(new_name, &InFile), site::kCreateNewListing, new_name);

  FileSource source(InFile, {HeadBuf, head});
  FileSink file_sink(OutFile);
  BackgroundSink& sink = Background();
  sink.Start(&file_sink);
  BackgroundFlush().Start([] { return OutFile.SyncData(); });
  const JoinResult result = JoinStream(source, InBuf, sink, OutBuf, {SeparatorMode, StripHyphens});
  const dos::Error flushed = BackgroundFlush().Drain();
  if (result.step == JoinStep::kRead) Check(result.error, site::kReadListing, Name);
  if (result.step == JoinStep::kWrite) Check(result.error, site::kWriteNewListing, new_name);

  // The size that was joined: bytes appended after the last read are not in the new listing.
  if (source.reached_end()) joined.size = source.bytes_read();
  Check(InFile.Close(), site::kCloseListing, Name);
  // The old listing is deleted next: the new one must be on disk before that. A failure only
  // a flush along the way heard of counts as the final flush's.
  Check(flushed, site::kSyncNewListing, new_name);
  Check(OutFile.Sync(), site::kSyncNewListing, new_name);
  Check(OutFile.Close(), site::kCloseNewListing, new_name);
  return joined;
}

void ResetJoiner() {
  (void)BackgroundFlush().Drain();
  (void)InFile.Close();
  (void)OutFile.Close();
}

}  // namespace reformat
