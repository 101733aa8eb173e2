#include "platform/file.h"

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

// Runs `step` with the file pointer at `offset`, and puts the pointer back where it was.
template <typename Step>
Error AtOffset(SysHandle handle, std::uint64_t offset, Step step) {
  if (offset > 0xFFFFFFFFu) return Error::Dos(kSeekError);
  std::uint32_t here = 0;
  if (Error e = Seek(handle, 1, 0, &here); !e.ok()) return e;
  if (Error e = Seek(handle, 0, static_cast<std::int32_t>(offset), nullptr); !e.ok()) return e;
  const Error stepped = step();
  const Error back = Seek(handle, 0, static_cast<std::int32_t>(here), nullptr);
  return stepped.ok() ? back : stepped;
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
  while (*got < cap) {
    std::uint16_t n = 0;
    if (Error e = Transfer(0x3F, handle_, buf + *got, cap - *got, &n); !e.ok()) return e;
    if (n == 0) break;
    *got += n;
  }
  return Error();
}

Error File::ReadAt(std::uint64_t offset, char* buf, std::size_t cap, std::size_t* got) {
  return AtOffset(handle_, offset, [&] { return Read(buf, cap, got); });
}

Error File::Write(const char* data, std::size_t n) {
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

Error File::WriteAt(std::uint64_t offset, const char* data, std::size_t n) {
  return AtOffset(handle_, offset, [&] { return Write(data, n); });
}

Error File::Sync() {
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
  Regs regs;
  regs.ax = 0x3E00;
  regs.bx = Handle(handle_);
  handle_ = kNoHandle;
  return CallDos(regs);
}

bool NameIsFree(const std::string& path) {
  const std::string name = Asciiz(path);
  Regs regs;
  regs.ax = 0x4300;  // get attributes: finds files and directories alike
  regs.dx = Offset(name.data());
  const Error e = CallDos(regs);
  return e.code() == kFileNotFound || e.code() == kPathNotFound;
}

void ReportFileSizeLimitAsDiskFull() {
  // DOS has no file-size limit of its own besides the file system's, met as a short write.
}

}  // namespace platform
