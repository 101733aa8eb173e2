#include "platform/file.h"

#include <algorithm>

#include "platform/msdos/decisions.h"
#include "platform/msdos/services.h"

namespace platform {

using namespace msdos;

namespace {

// DOS moves at most FFFFh bytes a call; a write of 0 bytes would cut the file.
constexpr std::size_t kMaxCall = 0xFFF0;

std::uint16_t Handle(SysHandle handle) {
  return static_cast<std::uint16_t>(handle);
}

// Moves the file pointer (42h): `whence` 0 from the start, 1 from here, 2 from the end.
Error Seek(SysHandle handle, std::uint8_t whence, std::int32_t distance, std::uint32_t* at) {
  Regs regs;
  regs.ax = static_cast<std::uint16_t>(0x4200 | whence);
  regs.bx = Handle(handle);
  regs.cx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(distance) >> 16);
  regs.dx = static_cast<std::uint16_t>(distance);
  if (Error e = CallDos(regs); !e.ok()) return e;
  if (at != nullptr) *at = static_cast<std::uint32_t>(regs.dx) << 16 | regs.ax;
  return Error();
}

Error Transfer(std::uint8_t function, SysHandle handle, char* buf, std::size_t n,
               std::uint16_t* done) {
  Regs regs;
  regs.ax = static_cast<std::uint16_t>(function << 8);
  regs.bx = Handle(handle);
  regs.cx = static_cast<std::uint16_t>(n < kMaxCall ? n : kMaxCall);
  regs.dx = Offset(buf);
  if (Error e = CallDos(regs); !e.ok()) return e;
  *done = regs.ax;
  return Error();
}

// Reads that ask for a large block go through a read-ahead block outside the data segment,
// which serves one file at a time: under DOSBox a DOS call costs about as much as moving 5 KiB,
// so one 32 KiB call in place of several small ones saves more than the copy costs. The file
// pointer of the file it serves stands past the bytes not yet handed out; it is put back before
// another file takes the block, and the block is dropped when its file is closed. Without the
// memory (DOS has none to give) every read goes straight to DOS.
constexpr std::uint16_t kBlockParagraphs = 0x800;  // 32 KiB
constexpr std::size_t kBlockBytes = kBlockParagraphs * std::size_t{16};
// Smaller reads and writes go straight to DOS: a header, a key, a lock file.
constexpr std::size_t kBlockFrom = 1024;

constexpr std::uint16_t kRefused = 0xFFFF;
constexpr std::uint16_t kNobody = 0xFFFE;  // no DOS handle, nor a closed File's
// Small: its bytes come out of the heap's share of the data segment.
struct ReadAhead {
  std::uint16_t segment = 0;      // 0: not asked for yet; kRefused: DOS had no memory to give
  std::uint16_t owner = kNobody;  // the handle of the file it serves
  std::uint16_t have = 0;         // bytes in the block
  std::uint16_t at = 0;           // of them, handed out
};
ReadAhead ahead;

// Gives the block up: the pointer of the file it served goes back to its reader's place.
void ReleaseAhead() {
  if (ahead.owner == kNobody) return;
  const std::int32_t unread = ahead.have - ahead.at;
  const SysHandle owner = ahead.owner;
  ahead.owner = kNobody;
  // A failure shows at the file's next call, which then reads from the wrong place no more.
  if (unread > 0) (void)Seek(owner, 1, -unread, nullptr);
}

// Asks DOS for a block of kBlockParagraphs the first time (`segment` 0); true when there is one.
bool HaveBlock(std::uint16_t& segment) {
  if (segment == 0) {
    Regs regs;
    regs.ax = 0x4800;
    regs.bx = kBlockParagraphs;
    segment = CallDos(regs).ok() ? regs.ax : kRefused;
  }
  return segment != kRefused;
}

// Gives a block back to DOS.
void FreeBlock(std::uint16_t& segment) {
  if (segment != 0 && segment != kRefused) {
    Regs regs;
    regs.ax = 0x4900;
    regs.es = segment;
    (void)CallDos(regs);
  }
  segment = 0;
}

// Fills the block from `handle`'s pointer; false when there is no block.
bool FillAhead(SysHandle handle, Error* error) {
  if (!HaveBlock(ahead.segment)) return false;
  ReleaseAhead();
  Regs regs;
  regs.ax = 0x3F00;
  regs.bx = Handle(handle);
  regs.cx = static_cast<std::uint16_t>(kBlockBytes);
  regs.dx = 0;
  regs.ds = ahead.segment;
  *error = CallDos(regs);
  if (!error->ok()) return true;
  ahead.owner = Handle(handle);
  ahead.have = regs.ax;
  ahead.at = 0;
  return true;
}

// Runs `step` with the file pointer at `offset`, and puts the pointer back where it was.
template <typename Step>
Error AtOffset(SysHandle handle, build::ByteCount offset, Step step) {
  if (offset > 0xFFFFFFFFu) return Error::Dos(kSeekError);
  std::uint32_t here = 0;
  if (Error e = Seek(handle, 1, 0, &here); !e.ok()) return e;
  if (Error e = Seek(handle, 0, static_cast<std::int32_t>(offset), nullptr); !e.ok()) return e;
  const Error stepped = step();
  const Error back = Seek(handle, 0, static_cast<std::int32_t>(here), nullptr);
  return stepped.ok() ? back : stepped;
}

// The same for writing: writes at an offset (how the new listing is written) of 1 KiB or more,
// each where the one before ended, gather in a 32 KiB block outside the data segment, written
// with one DOS call when the next would not fit, and before any other call on the same file
// (a read, a write, its identity, a commit, its close) or when another file takes the block.
// A failure of that DOS call is the failure of the call that made it.
struct WriteBehind {
  std::uint16_t segment = 0;      // as ReadAhead's
  std::uint16_t owner = kNobody;  // the handle of the file whose bytes it holds
  std::uint16_t used = 0;         // bytes in the block
  std::uint32_t start = 0;        // where in the file they go
};
WriteBehind behind;

// Writes what the block holds to its file, and frees the block for any file.
Error FlushBehind() {
  if (behind.owner == kNobody) return Error();
  const SysHandle owner = behind.owner;
  const std::uint16_t used = behind.used;
  behind.owner = kNobody;
  return AtOffset(owner, behind.start, [&] {
    Regs regs;
    regs.ax = 0x4000;
    regs.bx = Handle(owner);
    regs.cx = used;
    regs.dx = 0;
    regs.ds = behind.segment;
    if (Error e = CallDos(regs); !e.ok()) return e;
    // DOS stores fewer bytes than asked only when the disk is full.
    return regs.ax < used ? Error::Dos(kDiskWrite) : Error();
  });
}

// Before a call on `handle` that must see its bytes in the file.
Error FlushBehindOf(SysHandle handle) {
  return behind.owner == Handle(handle) ? FlushBehind() : Error();
}

}  // namespace

Error msdos::FreeFileBlocks() {
  ReleaseAhead();
  FreeBlock(ahead.segment);
  ahead = ReadAhead();
  const Error flushed = FlushBehind();
  FreeBlock(behind.segment);
  behind = WriteBehind();
  return flushed;
}

Error msdos::FlushWriteBehind(SysHandle handle) {
  return FlushBehindOf(handle);
}

File::~File() {
  (void)Close();
}

Error File::OpenRead(const std::string& name) {
  (void)Close();
  const std::string path = Asciiz(name);
  Regs regs;
  regs.ax = 0x3D00;  // read only, compatibility sharing
  regs.dx = Offset(path.data());
  if (Error e = CallDos(regs); !e.ok()) return e;
  handle_ = regs.ax;
  return Error();
}

Error File::Create(const std::string& name, const File*) {
  // DOS keeps no owner or permissions to copy; the new file gets the archive bit, as any file
  // DOS writes.
  (void)Close();
  const std::string path = Asciiz(name);
  Regs regs;
  regs.ax = 0x3C00;
  regs.cx = 0;  // normal attributes
  regs.dx = Offset(path.data());
  if (Error e = CallDos(regs); !e.ok()) return e;
  handle_ = regs.ax;
  return Error();
}

namespace {

// Reads straight from DOS, to `cap` bytes or the end.
Error ReadDirect(SysHandle handle, char* buf, std::size_t cap, std::size_t* got) {
  *got = 0;
  while (*got < cap) {
    std::uint16_t n = 0;
    if (Error e = Transfer(0x3F, handle, buf + *got, cap - *got, &n); !e.ok()) return e;
    if (n == 0) break;
    *got += n;
  }
  return Error();
}

}  // namespace

Error File::Read(char* buf, std::size_t cap, std::size_t* got) {
  *got = 0;
  if (Error e = FlushBehindOf(handle_); !e.ok()) return e;
  while (*got < cap) {
    if (ahead.owner == Handle(handle_) && ahead.at < ahead.have) {
      const std::size_t n = std::min<std::size_t>(cap - *got, ahead.have - ahead.at);
      CopyBlockFromFar(buf + *got, ahead.segment, ahead.at, n);
      ahead.at = static_cast<std::uint16_t>(ahead.at + n);
      *got += n;
      continue;
    }
    if (ahead.owner == Handle(handle_) && ahead.have == 0) break;  // the block met the end
    Error error;
    if (cap - *got >= kBlockFrom && FillAhead(handle_, &error)) {
      if (!error.ok()) return error;
      continue;
    }
    std::size_t n = 0;
    if (Error e = ReadDirect(handle_, buf + *got, cap - *got, &n); !e.ok()) return e;
    *got += n;
    break;
  }
  // The end once met is met again by the next read, not kept.
  if (ahead.owner == Handle(handle_) && ahead.have == 0) ahead.owner = kNobody;
  return Error();
}

Error File::ReadAt(build::ByteCount offset, char* buf, std::size_t cap, std::size_t* got) {
  // Straight from DOS: the read-ahead block holds what follows the reader's place, and the
  // pointer is put back where the block left it.
  *got = 0;
  if (Error e = FlushBehindOf(handle_); !e.ok()) return e;
  return AtOffset(handle_, offset, [&] { return ReadDirect(handle_, buf, cap, got); });
}

Error File::Write(const char* data, std::size_t n) {
  if (ahead.owner == Handle(handle_)) ReleaseAhead();
  if (Error e = FlushBehindOf(handle_); !e.ok()) return e;
  while (n > 0) {
    std::uint16_t put = 0;
    if (Error e = Transfer(0x40, handle_, const_cast<char*>(data), n, &put); !e.ok()) return e;
    // DOS stores fewer bytes than asked only when the disk is full.
    if (put < (n < kMaxCall ? n : kMaxCall)) return Error::Dos(kDiskWrite);
    data += put;
    n -= put;
  }
  return Error();
}

Error File::WriteAt(build::ByteCount offset, const char* data, std::size_t n) {
  if (behind.owner == Handle(handle_) && offset == behind.start + behind.used &&
      n <= kBlockBytes - behind.used) {
    CopyBlockToFar(behind.segment, behind.used, data, n);
    behind.used = static_cast<std::uint16_t>(behind.used + n);
    return Error();
  }
  if (Error e = FlushBehind(); !e.ok()) return e;
  if (n >= kBlockFrom && n <= kBlockBytes && offset <= 0xFFFFFFFFu && HaveBlock(behind.segment)) {
    behind.owner = Handle(handle_);
    behind.start = static_cast<std::uint32_t>(offset);
    behind.used = 0;
    return WriteAt(offset, data, n);
  }
  return AtOffset(handle_, offset, [&] { return Write(data, n); });
}

Error File::Sync() {
  if (Error e = FlushBehindOf(handle_); !e.ok()) return e;
  Regs regs;
  regs.ax = 0x6800;  // commit file, DOS 3.3 and later
  regs.bx = Handle(handle_);
  const Error e = CallDos(regs);
  // Before DOS 3.3 there is no commit: closing the file writes it out.
  return e.code() == kInvalidFunction ? Error() : e;
}

Error File::SyncData() {
  return Sync();
}

Error File::Close() {
  if (handle_ == kNoHandle) return Error();
  if (ahead.owner == Handle(handle_)) ahead.owner = kNobody;
  const Error flushed = FlushBehindOf(handle_);
  Regs regs;
  regs.ax = 0x3E00;
  regs.bx = Handle(handle_);
  handle_ = kNoHandle;
  const Error closed = CallDos(regs);
  return flushed.ok() ? closed : flushed;
}

namespace {

// The attributes of `path` (files and directories alike), or -1 where the call fails with the
// error left in *error.
int AttributesOf(const std::string& path, Error* error) {
  const std::string name = Asciiz(path);
  Regs regs;
  regs.ax = 0x4300;
  regs.dx = Offset(name.data());
  *error = CallDos(regs);
  return error->ok() ? regs.cx : -1;
}

}  // namespace

bool NameIsFree(const std::string& path) {
  Error e;
  (void)AttributesOf(path, &e);
  return e.code() == kFileNotFound || e.code() == kPathNotFound;
}

bool IsOrdinaryFile(const std::string& path) {
  Error e;
  // Neither a directory (0x10) nor a volume label (0x08); a device name fails the call.
  const int attributes = AttributesOf(path, &e);
  return attributes >= 0 && (attributes & 0x18) == 0;
}

bool IsReadOnly(const std::string& name) {
  Error e;
  const int attributes = AttributesOf(name, &e);
  return attributes > 0 && (attributes & 0x01) != 0;
}

void ReportFileSizeLimitAsDiskFull() {
  // DOS has no file-size limit of its own besides the file system's, met as a short write.
}

bool InUseElsewhere(const std::string&) {
  return false;
}

}  // namespace platform
