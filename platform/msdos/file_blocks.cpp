#include "platform/msdos/file_blocks.h"

#include <algorithm>

#include "platform/msdos/services.h"

namespace platform::msdos {

namespace {

constexpr std::uint16_t kBlockParagraphs = 0x800;  // 32 KiB
constexpr std::size_t kBlockBytes = kBlockParagraphs * std::size_t{16};
// Smaller reads and writes go straight to DOS: a header, a key, a lock file.
constexpr std::size_t kBlockFrom = 1024;

constexpr std::uint16_t kRefused = 0xFFFF;
constexpr std::uint16_t kNobody = 0xFFFE;  // no DOS handle, nor a closed File's

std::uint16_t Handle(SysHandle handle) {
  return static_cast<std::uint16_t>(handle);
}

// The read-ahead block. The file pointer of the file it serves stands past the bytes not yet
// handed out; it is put back before another file takes the block, and the block is dropped when
// its file is closed. Small: its bytes come out of the heap's share of the data segment.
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

// The write-behind block, as ReadAhead for writing.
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

}  // namespace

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

Error ReadThroughAhead(SysHandle handle, char* buf, std::size_t cap, std::size_t* got) {
  *got = 0;
  while (*got < cap) {
    if (ahead.owner == Handle(handle) && ahead.at < ahead.have) {
      const std::size_t n = std::min<std::size_t>(cap - *got, ahead.have - ahead.at);
      CopyBlockFromFar(buf + *got, ahead.segment, ahead.at, n);
      ahead.at = static_cast<std::uint16_t>(ahead.at + n);
      *got += n;
      continue;
    }
    if (ahead.owner == Handle(handle) && ahead.have == 0) break;  // the block met the end
    Error error;
    if (cap - *got >= kBlockFrom && FillAhead(handle, &error)) {
      if (!error.ok()) return error;
      continue;
    }
    std::size_t n = 0;
    if (Error e = ReadDirect(handle, buf + *got, cap - *got, &n); !e.ok()) return e;
    *got += n;
    break;
  }
  // The end once met is met again by the next read, not kept.
  if (ahead.owner == Handle(handle) && ahead.have == 0) ahead.owner = kNobody;
  return Error();
}

void ReleaseAheadOf(SysHandle handle) {
  if (ahead.owner == Handle(handle)) ReleaseAhead();
}

void DropAheadOf(SysHandle handle) {
  if (ahead.owner == Handle(handle)) ahead.owner = kNobody;
}

bool WriteThroughBehind(SysHandle handle, build::ByteCount offset, const char* data, std::size_t n,
                        Error* error) {
  *error = Error();
  if (behind.owner != Handle(handle) || offset != behind.start + behind.used ||
      n > kBlockBytes - behind.used) {
    if (Error e = FlushBehind(); !e.ok()) {
      *error = e;
      return true;
    }
    if (n < kBlockFrom || n > kBlockBytes || offset > 0xFFFFFFFFu || !HaveBlock(behind.segment)) {
      return false;
    }
    behind.owner = Handle(handle);
    behind.start = static_cast<std::uint32_t>(offset);
    behind.used = 0;
  }
  CopyBlockToFar(behind.segment, behind.used, data, n);
  behind.used = static_cast<std::uint16_t>(behind.used + n);
  return true;
}

Error FlushWriteBehind(SysHandle handle) {
  return behind.owner == Handle(handle) ? FlushBehind() : Error();
}

Error FreeFileBlocks() {
  ReleaseAhead();
  FreeBlock(ahead.segment);
  ahead = ReadAhead();
  const Error flushed = FlushBehind();
  FreeBlock(behind.segment);
  behind = WriteBehind();
  return flushed;
}

}  // namespace platform::msdos
