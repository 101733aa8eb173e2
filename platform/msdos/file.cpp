#include "platform/file.h"

#include "platform/msdos/decisions.h"
#include "platform/msdos/file_blocks.h"
#include "platform/msdos/services.h"

namespace platform {

using namespace msdos;

namespace {

std::uint16_t Handle(SysHandle handle) {
  return static_cast<std::uint16_t>(handle);
}

}  // namespace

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

Error File::Read(char* buf, std::size_t cap, std::size_t* got) {
  *got = 0;
  if (Error e = FlushWriteBehind(handle_); !e.ok()) return e;
  return ReadThroughAhead(handle_, buf, cap, got);
}

Error File::ReadAt(build::ByteCount offset, char* buf, std::size_t cap, std::size_t* got) {
  // Straight from DOS: the read-ahead block holds what follows the reader's place, and the
  // pointer is put back where the block left it.
  *got = 0;
  if (Error e = FlushWriteBehind(handle_); !e.ok()) return e;
  return AtOffset(handle_, offset, [&] { return ReadDirect(handle_, buf, cap, got); });
}

Error File::Write(const char* data, std::size_t n) {
  ReleaseAheadOf(handle_);
  if (Error e = FlushWriteBehind(handle_); !e.ok()) return e;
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

// Out of line, though one store calls it: inlined there it costs 26 bytes more.
[[gnu::noinline]] Error File::WriteAt(build::ByteCount offset, const char* data, std::size_t n) {
  if (Error error; WriteThroughBehind(handle_, offset, data, n, &error)) return error;
  return AtOffset(handle_, offset, [&] { return Write(data, n); });
}

Error File::Sync() {
  if (Error e = FlushWriteBehind(handle_); !e.ok()) return e;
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
  DropAheadOf(handle_);
  const Error flushed = FlushWriteBehind(handle_);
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
