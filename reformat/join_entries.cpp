#include "reformat/join_entries.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "dos/file.h"
#include "dos/runerror.h"
#include "reformat/join.h"
#include "reformat/listing_kind.h"
#include "reformat/sites.h"

namespace reformat {

bool SeparatorMode = false;
bool StripHyphens = false;

namespace {

// Measured on 128 MiB: no hint 0.48 s, every 1 MiB 0.37 s, 4 MiB 0.33 s, 16 MiB 0.35 s.
constexpr std::uint64_t kWritebackStep = 4 * 1024 * 1024;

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

// Has the disk start on what has been written every few MiB, so that the flush at the end
// finds little left to do: the disk works while the joiner does. Writes at explicit offsets,
// so a trace tells the listing's writes from the console's at a glance.
class FileSink : public ByteSink {
 public:
  explicit FileSink(dos::File& file) : file_(file) {}
  dos::Error Write(const char* data, std::size_t n) override {
    if (dos::Error e = file_.WriteAt(written_, data, n); !e.ok()) return e;
    written_ += n;
    if (written_ - started_ >= kWritebackStep) {
      file_.StartWriteback(started_, written_ - started_);
      started_ = written_;
    }
    return dos::Error();
  }

 private:
  dos::File& file_;
  std::uint64_t written_ = 0;
  std::uint64_t started_ = 0;  // bytes whose writing to disk has been asked for
};

// Stores each block on a thread of its own while the joiner fills the next: the copy into
// the file system overlaps the joining. One block is in flight at a time, so blocks land in
// order; the first failure is kept and returned by the next call, and no block follows it.
// The thread serves every listing of the run and idles in between.
class BackgroundSink : public ByteSink {
 public:
  BackgroundSink() : thread_([this] { Serve(); }) { thread_.detach(); }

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

void Check(const dos::Error& error, dos::Location where, const std::string& name) {
  if (!error.ok()) dos::RunError(error, where, name);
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
  std::size_t head = 0;
  Check(ReadHead(&head), site::kReadListing, Name);
  // Before the new listing exists: an archive named like a listing must not be joined into
  // junk, and the deletion would take it, so the run ends here with nothing replaced.
  if (const std::string_view kind = ForeignFormat({HeadBuf, head}); !kind.empty()) {
    dos::RunError(dos::Error::Dos(dos::kInvalidFormat), site::kForeignListing, Name,
                  "appears to be " + std::string(kind) + ", not a listing; nothing was replaced");
  }
  Check(OutFile.Create(new_name, &InFile), site::kCreateNewListing, new_name);

  FileSource source(InFile, {HeadBuf, head});
  FileSink file_sink(OutFile);
  BackgroundSink& sink = Background();
  sink.Start(&file_sink);
  const JoinResult result = JoinStream(source, InBuf, sink, OutBuf, {SeparatorMode, StripHyphens});
  if (result.step == JoinStep::kRead) Check(result.error, site::kReadListing, Name);
  if (result.step == JoinStep::kWrite) Check(result.error, site::kWriteNewListing, new_name);

  dos::FileIdentity joined;
  Check(InFile.Identify(&joined), site::kIdentifyListing, Name);
  // Bytes appended after the last read and before that look are not in the new listing: the
  // identity keeps the size that was joined, so that the check before the replacement sees them.
  if (source.reached_end()) joined.size = source.bytes_read();
  Check(InFile.Close(), site::kCloseListing, Name);
  // The old listing is deleted next: the new one must be on disk before that.
  Check(OutFile.Sync(), site::kSyncNewListing, new_name);
  Check(OutFile.Close(), site::kCloseNewListing, new_name);
  return joined;
}

void ResetJoiner() {
  (void)InFile.Close();
  (void)OutFile.Close();
}

}  // namespace reformat
