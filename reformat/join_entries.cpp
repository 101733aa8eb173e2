#include "reformat/join_entries.h"

#include <algorithm>
#include <cstring>

#include "dos/file.h"
#include "dos/runerror.h"
#include "reformat/join.h"
#include "reformat/listing_kind.h"
#include "reformat/sites.h"

namespace reformat {

bool SeparatorMode = false;
bool StripHyphens = false;

namespace {

// Room for an ordinary line that crosses a buffer refill; LineText grows only for a longer one.
constexpr std::size_t kLineReserve = 4096;

char HeadBuf[kSignatureBytes];
char InBuf[kListingBufferSize];
char OutBuf[kListingBufferSize];
std::string LineText;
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

  std::uint64_t bytes_read() const { return read_; }
  bool reached_end() const { return reached_end_; }

 private:
  dos::File& file_;
  std::string_view head_;
  std::uint64_t read_ = 0;
  bool reached_end_ = false;
};

class FileSink : public ByteSink {
 public:
  explicit FileSink(dos::File& file) : file_(file) {}
  dos::Error Write(const char* data, std::size_t n) override { return file_.Write(data, n); }

 private:
  dos::File& file_;
};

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
  if (LineText.capacity() < kLineReserve) LineText.reserve(kLineReserve);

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
  FileSink sink(OutFile);
  const JoinResult result =
      JoinStream(source, InBuf, sink, OutBuf, LineText, {SeparatorMode, StripHyphens});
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
  LineText.clear();
}

}  // namespace reformat
